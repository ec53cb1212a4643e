// render/impostors.C: spheres and half bonds as ray-cast quadrilaterals. Every quadrilateral is
// made in the vertex program from the primitive's data (centre and radius, or the two ends of
// a half bond and its radius) and stands in front of it, a little larger than its outline; the
// fragment program intersects the viewing ray with the exact sphere or cylinder, discards
// what misses, lights the point with lights 0 to 2 as the fixed-function pipeline does
// (infinite viewer; emission, ambient, diffuse and specular of the material lists), applies the
// linear fog and the enabled clip planes and writes the point's depth.
#define GL_GLEXT_PROTOTYPES 1
#include "render/impostors.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/element.h"
#include "interact/manipulate.h"
#include "interact/pick_math.h"
#include "interact/view_math.h"
#include "render/materials.h"
#include "render/models.h"
#include "render/textures.h"
#include "render/tiles.h"
#include "render/windowing.h"

int impostors_wanted = -1;

// ---- the programs ----

// GLSL 1.30 where GL offers it: the per-primitive values are then flat, not interpolated, so
// the picture does not change with how the quadrilaterals are rasterised (a tile of a tiled
// rendering against the window). 1.20 interpolates the constant values instead.
static int glsl130 = 1;
// The sphere's quadrilateral stands in front of it, so the depth written is never nearer than
// the quadrilateral's: a GL that knows this may reject hidden fragments before shading them.
static int conservative_depth = 0;
#define CONSERVATIVE_DEPTH                                                                         \
    "#extension GL_ARB_conservative_depth : enable\n"                                              \
    "layout(depth_greater) out float gl_FragDepth;\n"

// In the sources "@D" stands for that declaration, "@V" stands for the version line and "@F" for
// the flat qualifier, "@O" and
// "@I" for a vertex output and a fragment input.
static std::string glsl_source(const char *text, const std::string &defines)
{
    std::string s = text;
    const char *const from[] = {"@V", "@F", "@O", "@I", "@D"};
    const char *const to130[] = {"#version 130\n", "flat ", "out ", "in ",
                                 conservative_depth ? CONSERVATIVE_DEPTH : ""};
    const char *const to120[] = {"#version 120\n", "", "varying ", "varying ", ""};
    for (int k = 0; k < 5; k++)
        for (size_t at; (at = s.find(from[k])) != std::string::npos;)
            s.replace(at, 2, glsl130 ? to130[k] : to120[k]);
    const size_t line = s.find('\n');
    s.insert(line == std::string::npos ? s.size() : line + 1, defines);
    return s;
}

// The fragment programs are made for one state each: the enabled lights packed first
// (N_LIGHTS), clip planes (CLIP), fog (FOG) and the projection (PERSP), so that no fragment pays
// for what is switched off. Each fragment casts the ray of its own pixel centre in the whole
// picture (ray_k: the inverse of the whole picture's projection in x and y), so a tile of a tiled
// rendering casts the rays the untiled picture casts there; the ray starts where it passes
// nearest to the primitive, which keeps the intersection precise far from the eye.
#define GLSL_SHADE                                                                                 \
    "uniform vec4 row_z, row_w;\n"                                                                 \
    "uniform vec3 light_dir[3], half_dir[3], light_dif[3], light_spec[3];\n"                       \
    "uniform float clip_on[6];\n"                                                                  \
    "void finish(vec3 hit, vec3 n, vec4 dif, vec4 spec, vec3 base) {\n"                            \
    "#if CLIP\n"                                                                                   \
    "  for (int i = 0; i < 6; i++)\n"                                                              \
    "    if (clip_on[i] > 0.5 && dot(gl_ClipPlane[i], vec4(hit, 1.0)) < 0.0) discard;\n"           \
    "#endif\n"                                                                                     \
    "  vec4 h = vec4(hit, 1.0);\n"                                                                 \
    "  float ndc = dot(row_z, h) / dot(row_w, h);\n"                                               \
    "  if (ndc < -1.0 || ndc > 1.0) discard;\n"                                                    \
    "  gl_FragDepth = 0.5 * (gl_DepthRange.diff * ndc + gl_DepthRange.near + "                     \
    "gl_DepthRange.far);\n"                                                                        \
    "  vec3 col = base;\n"                                                                         \
    "  for (int i = 0; i < N_LIGHTS; i++) {\n"                                                     \
    "    float nl = dot(n, light_dir[i]);\n"                                                       \
    "    if (nl > 0.0) {\n"                                                                        \
    "      col += nl * dif.rgb * light_dif[i];\n"                                                  \
    "      float nh = max(dot(n, half_dir[i]), 0.0);\n"                                            \
    "      col += pow(nh, spec.a) * spec.rgb * light_spec[i];\n"                                   \
    "    }\n"                                                                                      \
    "  }\n"                                                                                        \
    "  col = clamp(col, 0.0, 1.0);\n"                                                              \
    "#if FOG\n"                                                                                    \
    "  float f = clamp((gl_Fog.end - abs(hit.z)) * gl_Fog.scale, 0.0, 1.0);\n"                     \
    "  col = mix(gl_Fog.color.rgb, col, f);\n"                                                     \
    "#endif\n"                                                                                     \
    "  gl_FragColor = vec4(col, dif.a);\n"                                                         \
    "}\n"                                                                                          \
    "uniform vec4 viewport, ray_k;\n"                                                              \
    "void pixel_ray(vec3 near, out vec3 o, out vec3 d) {\n"                                        \
    "  vec2 ndc = (gl_FragCoord.xy - viewport.xy) / viewport.zw * 2.0 - 1.0;\n"                    \
    "  vec2 xy = ndc * ray_k.xy + ray_k.zw;\n"                                                     \
    "#if PERSP\n"                                                                                  \
    "  o = vec3(0.0);\n"                                                                           \
    "  d = normalize(vec3(xy, -1.0));\n"                                                           \
    "#else\n"                                                                                      \
    "  o = vec3(xy, 0.0);\n"                                                                       \
    "  d = vec3(0.0, 0.0, -1.0);\n"                                                                \
    "#endif\n"                                                                                     \
    "  o += d * dot(near - o, d);\n"                                                               \
    "}\n"

// gl_Vertex: centre; texture 0: corner x, corner y, radius, shininess; colour: diffuse;
// secondary colour: specular.
static const char *sphere_vs =
    "@V"
    "@O vec3 eye_pos;\n"
    "@F@O vec3 centre;\n"
    "@F@O float radius;\n"
    "@F@O vec4 dif, spec;\n"
    "@F@O vec3 base;\n"
    "uniform mat4 proj;\n"
    "void main() {\n"
    "  float s = length(gl_ModelViewMatrix[0].xyz);\n"
    "  vec4 c = gl_ModelViewMatrix * vec4(gl_Vertex.xyz, 1.0);\n"
    "  centre = c.xyz / c.w;\n"
    "  radius = gl_MultiTexCoord0.z * s;\n"
    "  vec2 k = gl_MultiTexCoord0.xy;\n"
    "  if (gl_ProjectionMatrix[2][3] == 0.0) {\n"
    "    eye_pos = centre + vec3(k * radius, radius);\n"
    "  } else {\n"
    "    float d = length(centre);\n"
    "    vec3 axis = centre / d;\n"
    "    vec3 right = cross(axis, vec3(0.0, 1.0, 0.0));\n"
    "    if (length(right) < 1e-4) right = cross(axis, vec3(1.0, 0.0, 0.0));\n"
    "    right = normalize(right);\n"
    "    vec3 up = cross(right, axis);\n"
    "    float near_d = max(d - radius, 1e-4);\n"
    "    float h = d > radius ? 1.01 * near_d * radius / sqrt(d * d - radius * radius) : 0.0;\n"
    "    eye_pos = axis * near_d + (right * k.x + up * k.y) * h;\n"
    "  }\n"
    "  dif = gl_Color;\n"
    "  base = gl_MultiTexCoord1.rgb;\n"
    "  spec = vec4(gl_SecondaryColor.rgb, gl_MultiTexCoord0.w);\n"
    "  gl_Position = proj * vec4(eye_pos, 1.0);\n"
    "}\n";

static const char *sphere_fs = "@V"
                               "@D"
                               "@I vec3 eye_pos;\n"
                               "@F@I vec3 centre;\n"
                               "@F@I float radius;\n"
                               "@F@I vec4 dif, spec;\n"
                               "@F@I vec3 base;\n" GLSL_SHADE "void main() {\n"
                               "  vec3 o, d;\n"
                               "  pixel_ray(centre, o, d);\n"
                               "  vec3 oc = o - centre;\n"
                               "  float b = dot(d, oc);\n"
                               "  float disc = b * b - dot(oc, oc) + radius * radius;\n"
                               "  if (disc < 0.0) discard;\n"
                               "  vec3 hit = o + (-b - sqrt(disc)) * d;\n"
                               "  finish(hit, (hit - centre) / radius, dif, spec, base);\n"
                               "}\n";

// gl_Vertex: start of the half bond; gl_Normal: its end; texture 0: end (0, 1), side (-1, 1),
// radius, shininess.
static const char *stick_vs =
    "@V"
    "@O vec3 eye_pos;\n"
    "@F@O vec3 a, u;\n"
    "@F@O float radius, len;\n"
    "@F@O vec4 dif, spec;\n"
    "@F@O vec3 base;\n"
    "uniform mat4 proj;\n"
    "void main() {\n"
    "  float s = length(gl_ModelViewMatrix[0].xyz);\n"
    "  vec4 pa = gl_ModelViewMatrix * vec4(gl_Vertex.xyz, 1.0);\n"
    "  vec4 pb = gl_ModelViewMatrix * vec4(gl_Normal.xyz, 1.0);\n"
    "  a = pa.xyz / pa.w;\n"
    "  vec3 b = pb.xyz / pb.w;\n"
    "  len = length(b - a);\n"
    "  u = len > 0.0 ? (b - a) / len : vec3(0.0, 0.0, 1.0);\n"
    "  radius = gl_MultiTexCoord0.z * s;\n"
    "  vec3 mid = 0.5 * (a + b);\n"
    "  vec3 view = gl_ProjectionMatrix[2][3] == 0.0 ? vec3(0.0, 0.0, 1.0) : normalize(-mid);\n"
    "  vec3 side = cross(u, view);\n"
    "  if (length(side) < 1e-4) side = cross(vec3(0.0, 1.0, 0.0), view);\n"
    "  side = normalize(side);\n"
    "  vec3 w = cross(view, side);\n"
    "  float m = 1.05;\n"
    "  if (gl_ProjectionMatrix[2][3] != 0.0)\n"
    "    m += 2.0 * (radius + len) / max(length(mid) - radius - len, 1e-4);\n"
    "  m *= radius;\n"
    "  vec3 end = gl_MultiTexCoord0.x < 0.5 ? a - w * m : b + w * m;\n"
    "  eye_pos = end + side * (gl_MultiTexCoord0.y * m) + view * radius;\n"
    "  dif = gl_Color;\n"
    "  base = gl_MultiTexCoord1.rgb;\n"
    "  spec = vec4(gl_SecondaryColor.rgb, gl_MultiTexCoord0.w);\n"
    "  gl_Position = proj * vec4(eye_pos, 1.0);\n"
    "}\n";

static const char *stick_fs = "@V"
                              "@I vec3 eye_pos;\n"
                              "@F@I vec3 a, u;\n"
                              "@F@I float radius, len;\n"
                              "@F@I vec4 dif, spec;\n"
                              "@F@I vec3 base;\n" GLSL_SHADE "void main() {\n"
                              "  vec3 o, d;\n"
                              "  pixel_ray(a, o, d);\n"
                              "  vec3 oc = o - a;\n"
                              "  vec3 dp = d - dot(d, u) * u;\n"
                              "  vec3 op = oc - dot(oc, u) * u;\n"
                              "  float qa = dot(dp, dp);\n"
                              "  if (qa < 1e-12) discard;\n"
                              "  float qb = dot(dp, op);\n"
                              "  float disc = qb * qb - qa * (dot(op, op) - radius * radius);\n"
                              "  if (disc < 0.0) discard;\n"
                              "  vec3 hit = o + ((-qb - sqrt(disc)) / qa) * d;\n"
                              "  float t = dot(hit - a, u);\n"
                              "  if (t < 0.0 || t > len) discard;\n"
                              "  finish(hit, normalize(hit - a - t * u), dif, spec, base);\n"
                              "}\n";

struct Program {
    GLuint id = 0;
    GLint clip_on = -1, ray_k = -1, proj = -1, viewport = -1, row_z = -1, row_w = -1;
    GLint light_dir = -1, half_dir = -1, light_dif = -1, light_spec = -1;
};

// What a program is made for: the number of enabled lights (bits 0-1), clip planes (2), fog (3),
// perspective (4).
enum { VARIANT_CLIP = 4, VARIANT_FOG = 8, VARIANT_PERSP = 16 };

static std::string defines_of(int variant)
{
    char text[160];
    snprintf(text, sizeof text,
             "#define N_LIGHTS %d\n#define CLIP %d\n#define FOG %d\n#define PERSP %d\n",
             variant & 3, !!(variant & VARIANT_CLIP), !!(variant & VARIANT_FOG),
             !!(variant & VARIANT_PERSP));
    return text;
}

static GLuint compile(GLenum kind, const char *source, int variant)
{
    const std::string text = glsl_source(source, defines_of(variant));
    const char *texts[1] = {text.c_str()};
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, texts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        fprintf(stderr, "orvalis: impostor shader: %s\n", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

static int link(Program *p, const char *vs, const char *fs, int variant)
{
    GLuint v = compile(GL_VERTEX_SHADER, vs, variant), f = compile(GL_FRAGMENT_SHADER, fs, variant);
    if (!v || !f)
        return 0;
    p->id = glCreateProgram();
    glAttachShader(p->id, v);
    glAttachShader(p->id, f);
    glLinkProgram(p->id);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p->id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p->id, sizeof log, nullptr, log);
        fprintf(stderr, "orvalis: impostor program: %s\n", log);
        return 0;
    }
    p->row_z = glGetUniformLocation(p->id, "row_z");
    p->row_w = glGetUniformLocation(p->id, "row_w");
    p->light_dir = glGetUniformLocation(p->id, "light_dir");
    p->half_dir = glGetUniformLocation(p->id, "half_dir");
    p->light_dif = glGetUniformLocation(p->id, "light_dif");
    p->light_spec = glGetUniformLocation(p->id, "light_spec");
    p->clip_on = glGetUniformLocation(p->id, "clip_on");
    p->ray_k = glGetUniformLocation(p->id, "ray_k");
    p->proj = glGetUniformLocation(p->id, "proj");
    p->viewport = glGetUniformLocation(p->id, "viewport");
    return 1;
}

static int gl_version_at_least(int major, int minor)
{
    const char *v = (const char *)glGetString(GL_VERSION);
    int ma = 0, mi = 0;
    if (!v || sscanf(v, "%d.%d", &ma, &mi) != 2)
        return 0;
    return ma > major || (ma == major && mi >= minor);
}

// ---- the buffers ----

struct SphereVertex {
    float centre[3];
    float corner_radius_shine[4];
    float base[3]; // emission + ambient lit by the ambient light
    unsigned char diffuse[4];
    unsigned char specular[4];
};

struct StickVertex {
    float a[3], b[3];
    float end_side_radius_shine[4];
    float base[3];
    unsigned char diffuse[4];
    unsigned char specular[4];
};

struct Buffers {
    uint64_t key = 0;
    GLuint spheres = 0, sticks = 0;
    GLsizei n_sphere_vertices = 0, n_stick_vertices = 0;
    GLsizei n_stippled = 0;     // the first sphere vertices: atoms of transparent space filling
    std::vector<float> centres; // of the spheres, 3 a sphere, for the front-to-back order
    std::vector<float> radii;   // of the spheres, for leaving out the hidden ones
    std::vector<float> eye;     // the opaque spheres nearest first: eye x, y, depth, radius
    GLuint order = 0;           // index buffer: the spheres' quadrilaterals, nearest first
    std::vector<GLuint> indices;
    std::vector<unsigned short> keys;
    std::vector<unsigned char> kept; // per sphere, whether the cull kept it
};

// What belongs to one GL context: every GLUT window has its own, and the colour editor's
// preview draws atoms too.
struct ContextState {
    int programs_state = 0;          // 0 not tried, 1 ready, -1 unavailable
    Program sphere_prog, stick_prog; // every feature: made first, to know that GLSL works
    std::unordered_map<int, Program> variants[2]; // spheres, sticks; id 0: failed to link
    std::unordered_map<const Mol *, Buffers> buffers;
    std::vector<GLuint> dead; // buffers of freed molecules, deleted when the context is current
};
static std::unordered_map<const void *, ContextState> contexts;

static ContextState &state(void) { return contexts[window_gl_context()]; }

int impostors_available(void)
{
    ContextState &cs = state();
    int &programs_state = cs.programs_state;
    Program &sphere_prog = cs.sphere_prog, &stick_prog = cs.stick_prog;
    if (programs_state == 0) {
        programs_state = -1;
        glsl130 = gl_version_at_least(3, 0);
        const char *ext = (const char *)glGetString(GL_EXTENSIONS);
        conservative_depth = glsl130 && ext && strstr(ext, "GL_ARB_conservative_depth");
        const int all = 3 | VARIANT_CLIP | VARIANT_FOG | VARIANT_PERSP;
        if (gl_version_at_least(2, 1) && link(&sphere_prog, sphere_vs, sphere_fs, all) &&
            link(&stick_prog, stick_vs, stick_fs, all))
            programs_state = 1;
        if (programs_state != 1 && glsl130) {
            glsl130 = 0;
            conservative_depth = 0;
            if (link(&sphere_prog, sphere_vs, sphere_fs, all) &&
                link(&stick_prog, stick_vs, stick_fs, all))
                programs_state = 1;
        }
        if (programs_state == 1) {
            cs.variants[0][all] = sphere_prog;
            cs.variants[1][all] = stick_prog;
        }
    }
    return programs_state == 1;
}

static void forget_mol(Mol *mol)
{
    for (auto &c : contexts) {
        auto it = c.second.buffers.find(mol);
        if (it == c.second.buffers.end())
            continue;
        for (GLuint name : {it->second.spheres, it->second.sticks, it->second.order})
            if (name)
                c.second.dead.push_back(name);
        c.second.buffers.erase(it);
    }
}

static unsigned char byte_of(float v)
{
    return (unsigned char)(v <= 0.0f ? 0 : v >= 1.0f ? 255 : (int)(v * 255.0f + 0.5f));
}

// The materials the display lists hold now (the colour editor recompiles them), read back
// from GL for the elements of the molecule being drawn; [N_ELEMENTS] is the bond material.
static Material materials[N_ELEMENTS + 1];
static float ambient_light[3]; // the light model's ambient plus every enabled light's

static void read_material(unsigned int list, Material *m)
{
    glPushAttrib(GL_LIGHTING_BIT);
    glCallList(list);
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, m->ambient);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, m->diffuse);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, m->specular);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, m->emission);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &m->shininess);
    glPopAttrib();
}

static void read_materials(const Mol *mol)
{
    for (const AtomType *t = mol->firstAtomType; t; t = t->next)
        if (t->ord >= 0 && t->ord < N_ELEMENTS && element_mat_base)
            read_material(element_mat_base + t->ord, &materials[t->ord]);
    if (element_mat_base)
        read_material(element_mat_base, &materials[0]);
    if (bond_mat)
        read_material(bond_mat, &materials[N_ELEMENTS]);
    float a[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, a);
    for (int k = 0; k < 3; k++)
        ambient_light[k] = a[k];
    for (int i = 0; i < 3; i++)
        if (glIsEnabled(GL_LIGHT0 + i)) {
            glGetLightfv(GL_LIGHT0 + i, GL_AMBIENT, a);
            for (int k = 0; k < 3; k++)
                ambient_light[k] += a[k];
        }
}

static const Material *element_material_of(int ord)
{
    return &materials[ord >= 0 && ord < N_ELEMENTS ? ord : 0];
}

static void base_of(const Material *m, float base[3])
{
    for (int k = 0; k < 3; k++)
        base[k] = m->emission[k] + m->ambient[k] * ambient_light[k];
}

// The material's colours in a sphere's or a stick's vertex.
template <class Vertex> static void set_colours(const Material *m, Vertex *v)
{
    base_of(m, v->base);
    for (int i = 0; i < 4; i++) {
        v->diffuse[i] = byte_of(m->diffuse[i]);
        v->specular[i] = byte_of(m->specular[i]);
    }
}

static void add_sphere(std::vector<SphereVertex> &out, const float c[3], float r, const Material *m)
{
    static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto &k : corners) {
        SphereVertex v;
        memcpy(v.centre, c, sizeof v.centre);
        v.corner_radius_shine[0] = k[0];
        v.corner_radius_shine[1] = k[1];
        v.corner_radius_shine[2] = r;
        v.corner_radius_shine[3] = m->shininess;
        set_colours(m, &v);
        out.push_back(v);
    }
}

static void add_stick(std::vector<StickVertex> &out, const float a[3], const float b[3], float r,
                      const Material *m)
{
    static const float corners[4][2] = {{0, -1}, {1, -1}, {1, 1}, {0, 1}};
    for (const auto &k : corners) {
        StickVertex v;
        memcpy(v.a, a, sizeof v.a);
        memcpy(v.b, b, sizeof v.b);
        v.end_side_radius_shine[0] = k[0];
        v.end_side_radius_shine[1] = k[1];
        v.end_side_radius_shine[2] = r;
        v.end_side_radius_shine[3] = m->shininess;
        set_colours(m, &v);
        out.push_back(v);
    }
}

static float rvdw_of(const AtoM *atom)
{
    return atom->ord >= 0 && atom->ord < N_ELEMENTS ? element[atom->ord].rvdw : 1.0f;
}

// A point of the bond's frame (x across, z along from a to b in units of the bond length).
static void bond_point(Matrix frame, float x, float z, float out[3])
{
    const float p[3] = {x, 0.0f, z};
    float h[4];
    mat_apply(frame, p, h);
    for (int i = 0; i < 3; i++)
        out[i] = h[i] / h[3];
}

static void fill(Mol *mol, std::vector<SphereVertex> &spheres, std::vector<StickVertex> &sticks,
                 GLsizei *n_stippled)
{
    const int model = model_of(mol);
    const int q = quality >= 0 && quality <= 2 ? quality : 0;
    const int skip_bonded = model == MODEL_STICKS && q == 2 && !picking_mode;
    for (AtoM *atom = mol->firstatom; atom; atom = atom->next) {
        if (!atom_shown(mol, atom) || (skip_bonded && atom->nbonds > 0))
            continue;
        float r = model == MODEL_SPACEFILL        ? rvdw_of(atom)
                  : model == MODEL_BALL_AND_STICK ? rvdw_of(atom) * vdW_factor
                                                  : 0.5f * bond_factor;
        add_sphere(spheres, atom->coord, r, element_material_of(atom->ord));
    }
    *n_stippled = model == MODEL_SPACEFILL && mol->transparent ? (GLsizei)spheres.size() : 0;

    const int with_bonds = model != MODEL_SPACEFILL || mol->transparent;
    if (!with_bonds)
        return;
    const Material *bond_material = &materials[N_ELEMENTS];
    const float r = 0.5f * bond_factor;
    for (Bond *bond = mol->firstbond; bond; bond = bond->next) {
        if (!bond_shown(mol, bond))
            continue;
        Matrix frame;
        getBondMatrix(bond, frame);
        if (bond->type == BOND_HYDROGEN) {
            if (!mol->h_bond)
                continue;
            for (int i = 0; i < 5; i++) {
                float c[3];
                bond_point(frame, 0.0f, 0.1f + 0.2f * (float)i, c);
                add_sphere(spheres, c, 0.4f * bond_factor, bond_material);
            }
            continue;
        }
        if (bond->picked && model != MODEL_BALL_AND_STICK)
            continue; // drawn whole in the pick material by the display lists
        float offsets[3] = {0.0f, 0.0f, 0.0f};
        int n = 1;
        if (model == MODEL_BALL_AND_STICK && mol->multiple_bonds) {
            if (bond->type == BOND_DOUBLE) {
                offsets[0] = 0.13f;
                offsets[1] = -0.13f;
                n = 2;
            } else if (bond->type == BOND_TRIPLE) {
                offsets[1] = 0.18f;
                offsets[2] = -0.18f;
                n = 3;
            }
        }
        const int own_colours = model != MODEL_BALL_AND_STICK || !mol->bond_col;
        const Material *ma = own_colours ? element_material_of(bond->a->ord) : bond_material;
        const Material *mb = own_colours ? element_material_of(bond->b->ord) : bond_material;
        for (int k = 0; k < n; k++) {
            float p0[3], p1[3], p2[3];
            bond_point(frame, offsets[k], 0.0f, p0);
            bond_point(frame, offsets[k], 0.5f, p1);
            bond_point(frame, offsets[k], 1.0f, p2);
            add_stick(sticks, p0, p1, r, ma);
            add_stick(sticks, p1, p2, r, mb);
        }
    }
}

// What the buffers show, folded into one number: they are rebuilt when it changes.
static uint64_t key_of(const Mol *mol)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void *data, size_t n) {
        const unsigned char *p = (const unsigned char *)data;
        for (size_t i = 0; i < n; i++) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };
    auto mix_word = [&h](uint64_t w) { h ^= w + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    const int flags[] = {model_of(mol),    quality,     picking_mode,
                         mol->transparent, mol->h_bond, mol->multiple_bonds,
                         mol->bond_col,    mol->natoms, mol->nbonds};
    mix(flags, sizeof flags);
    mix(&bond_factor, sizeof bond_factor);
    mix(&vdW_factor, sizeof vdW_factor);
    mix(materials, sizeof materials);
    mix(ambient_light, sizeof ambient_light);
    for (const AtoM *a = mol->firstatom; a; a = a->next) {
        uint32_t w[3];
        memcpy(w, a->coord, sizeof w);
        mix_word(((uint64_t)w[0] << 32) ^ w[1]);
        mix_word(((uint64_t)w[2] << 16) ^ (uint64_t)a->ord ^ ((uint64_t)atom_shown(mol, a) << 8) ^
                 ((uint64_t)a->nbonds << 40));
    }
    for (const Bond *b = mol->firstbond; b; b = b->next)
        mix_word((uint64_t)b->type ^ ((uint64_t)b->picked << 8) ^
                 ((uint64_t)(uintptr_t)b->a << 16));
    for (int i = 0; i < N_ELEMENTS; i++) {
        mix(&element[i].col, sizeof element[i].col);
        mix(&element[i].rvdw, sizeof element[i].rvdw);
    }
    return h;
}

static Buffers *buffers_of(Mol *mol)
{
    static int listening = 0;
    if (!listening) {
        on_free_mol(forget_mol);
        listening = 1;
    }
    ContextState &cs = state();
    if (!cs.dead.empty()) {
        glDeleteBuffers((GLsizei)cs.dead.size(), cs.dead.data());
        cs.dead.clear();
    }
    Buffers &b = cs.buffers[mol];
    read_materials(mol);
    const uint64_t key = key_of(mol);
    if (b.spheres && b.key == key)
        return &b;
    std::vector<SphereVertex> spheres;
    std::vector<StickVertex> sticks;
    GLsizei n_stippled = 0;
    fill(mol, spheres, sticks, &n_stippled);
    if (!b.spheres)
        glGenBuffers(1, &b.spheres);
    if (!b.sticks)
        glGenBuffers(1, &b.sticks);
    glBindBuffer(GL_ARRAY_BUFFER, b.spheres);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(spheres.size() * sizeof(SphereVertex)),
                 spheres.empty() ? nullptr : spheres.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, b.sticks);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(sticks.size() * sizeof(StickVertex)),
                 sticks.empty() ? nullptr : sticks.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    b.n_sphere_vertices = (GLsizei)spheres.size();
    b.n_stick_vertices = (GLsizei)sticks.size();
    b.n_stippled = n_stippled;
    b.centres.resize(spheres.size() / 4 * 3);
    b.radii.resize(spheres.size() / 4);
    for (size_t i = 0; i < spheres.size() / 4; i++) {
        memcpy(&b.centres[3 * i], spheres[4 * i].centre, 3 * sizeof(float));
        b.radii[i] = spheres[4 * i].corner_radius_shine[2];
    }
    b.key = key;
    return &b;
}

// ---- drawing ----

// Rounded to 16 significant bits: the window's projection (made in float) and a rendering's
// (made in double) then agree bit for bit, and so do their pictures.
static void round_matrix(double m[16], float out[16])
{
    for (int i = 0; i < 16; i++) {
        int e = 0;
        if (std::fabs(m[i]) < 1e-6)
            m[i] = 0.0;
        std::frexp(m[i], &e);
        m[i] = std::ldexp(std::nearbyint(std::ldexp(m[i], 16 - e)), e - 16);
        out[i] = (float)m[i];
    }
}

// The projection of the whole image while a tile is drawn, as glFrustum and glOrtho make it.
static void whole_image_projection(double m[16])
{
    const TileView &t = tile_view;
    const double l = t.left, r = t.right, b = t.bottom, tp = t.top, n = t.near_plane,
                 f = t.far_plane;
    for (int i = 0; i < 16; i++)
        m[i] = 0.0;
    if (t.perspective) {
        m[0] = 2.0 * n / (r - l);
        m[5] = 2.0 * n / (tp - b);
        m[8] = (r + l) / (r - l);
        m[9] = (tp + b) / (tp - b);
        m[10] = -(f + n) / (f - n);
        m[11] = -1.0;
        m[14] = -2.0 * f * n / (f - n);
    } else {
        m[0] = 2.0 / (r - l);
        m[5] = 2.0 / (tp - b);
        m[10] = -2.0 / (f - n);
        m[12] = -(r + l) / (r - l);
        m[13] = -(tp + b) / (tp - b);
        m[14] = -(f + n) / (f - n);
        m[15] = 1.0;
    }
}

static void set_uniforms(const Program &p)
{
    // Each fragment casts the ray of its own pixel centre in the whole picture, so a tile of
    // a tiled rendering casts the rays the untiled picture casts there.
    GLdouble proj[16];
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    float proj_f[16];
    round_matrix(proj, proj_f);
    GLdouble whole[16];
    if (tile_view.active)
        whole_image_projection(whole);
    else
        memcpy(whole, proj, sizeof whole);
    float w[16];
    round_matrix(whole, w);
    // Eye x and y of the pixel's ray at ndc (x, y): on the plane z = -1 in perspective, anywhere
    // along z in parallel projection.
    const double persp = w[15] == 0.0f;
    glUniform4f(p.ray_k, (float)(1.0 / w[0]), (float)(1.0 / w[5]),
                (float)((persp ? w[8] : -w[12]) / w[0]), (float)((persp ? w[9] : -w[13]) / w[5]));
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glUniformMatrix4fv(p.proj, 1, GL_FALSE, proj_f);
    if (tile_view.active)
        glUniform4f(p.viewport, (float)(vp[0] - tile_view.origin[0]),
                    (float)(vp[1] - tile_view.origin[1]), (float)tile_view.width,
                    (float)tile_view.height);
    else
        glUniform4f(p.viewport, (float)vp[0], (float)vp[1], (float)vp[2], (float)vp[3]);
    glUniform4f(p.row_z, proj_f[2], proj_f[6], proj_f[10], proj_f[14]);
    glUniform4f(p.row_w, proj_f[3], proj_f[7], proj_f[11], proj_f[15]);
    // The enabled lights, packed first: direction (infinite lights, eye coordinates), half
    // vector for the infinite viewer, diffuse and specular colours.
    float dir[9], half[9], dif[9], spec[9];
    int n = 0;
    for (int i = 0; i < 3; i++) {
        if (!glIsEnabled(GL_LIGHT0 + i))
            continue;
        float pos[4], d[4], sp[4];
        glGetLightfv(GL_LIGHT0 + i, GL_POSITION, pos);
        glGetLightfv(GL_LIGHT0 + i, GL_DIFFUSE, d);
        glGetLightfv(GL_LIGHT0 + i, GL_SPECULAR, sp);
        const float len = std::sqrt(pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2]);
        const float l[3] = {pos[0] / len, pos[1] / len, pos[2] / len};
        const float h[3] = {l[0], l[1], l[2] + 1.0f};
        const float hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
        for (int k = 0; k < 3; k++) {
            dir[3 * n + k] = l[k];
            half[3 * n + k] = hl > 0.0f ? h[k] / hl : 0.0f;
            dif[3 * n + k] = d[k];
            spec[3 * n + k] = sp[k];
        }
        n++;
    }
    if (n > 0) {
        glUniform3fv(p.light_dir, n, dir);
        glUniform3fv(p.half_dir, n, half);
        glUniform3fv(p.light_dif, n, dif);
        glUniform3fv(p.light_spec, n, spec);
    }
    float clip[6];
    for (int i = 0; i < 6; i++)
        clip[i] = glIsEnabled(GL_CLIP_PLANE0 + i) ? 1.0f : 0.0f;
    glUniform1fv(p.clip_on, 6, clip);
}

#define AT(type, member) ((const void *)offsetof(type, member))

// The program of `shape` (0 spheres, 1 sticks) made for the current state, linked the first
// time it is needed; nullptr when it does not link.
static const Program *program_for(int shape)
{
    int variant = 0;
    for (int i = 0; i < 3; i++)
        variant += glIsEnabled(GL_LIGHT0 + i) ? 1 : 0;
    for (int i = 0; i < 6; i++)
        if (glIsEnabled(GL_CLIP_PLANE0 + i))
            variant |= VARIANT_CLIP;
    if (glIsEnabled(GL_FOG))
        variant |= VARIANT_FOG;
    float pj[16];
    glGetFloatv(GL_PROJECTION_MATRIX, pj);
    if (pj[15] == 0.0f)
        variant |= VARIANT_PERSP;
    auto &cache = state().variants[shape];
    auto it = cache.find(variant);
    if (it == cache.end()) {
        Program p;
        if (!link(&p, shape ? stick_vs : sphere_vs, shape ? stick_fs : sphere_fs, variant))
            p.id = 0;
        it = cache.emplace(variant, p).first;
    }
    return it->second.id ? &it->second : nullptr;
}

// Sorts the spheres of vertices first .. first + count nearest first (a bucket sort on the eye
// distance of their centres), so that the depth test rejects what is hidden before it is
// shaded, and writes their quadrilaterals' indices from `out`; `eye`, when given, gets each
// sphere's eye x, y, depth and model radius in the same order.
static void sort_spheres(Buffers *b, const float mv[16], GLsizei first, GLsizei count, GLuint *out,
                         float *eye = nullptr)
{
    const size_t n0 = (size_t)first / 4, n = (size_t)count / 4;
    if (n == 0)
        return;
    float lo = 1e30f, hi = -1e30f;
    std::vector<float> depth(n);
    for (size_t i = 0; i < n; i++) {
        const float *c = &b->centres[3 * (n0 + i)];
        depth[i] = -(mv[2] * c[0] + mv[6] * c[1] + mv[10] * c[2] + mv[14]);
        lo = std::min(lo, depth[i]);
        hi = std::max(hi, depth[i]);
    }
    const int buckets = 4096;
    const float scale = hi > lo ? (float)(buckets - 1) / (hi - lo) : 0.0f;
    std::vector<GLuint> start(buckets + 1, 0);
    b->keys.resize(n);
    for (size_t i = 0; i < n; i++) {
        b->keys[i] = (unsigned short)((depth[i] - lo) * scale);
        start[b->keys[i] + 1]++;
    }
    for (int k = 0; k < buckets; k++)
        start[k + 1] += start[k];
    for (size_t i = 0; i < n; i++) {
        const GLuint at = start[b->keys[i]]++;
        GLuint *q = out + 4 * at;
        const GLuint v = (GLuint)(4 * (n0 + i));
        if (eye) {
            const float *c = &b->centres[3 * (n0 + i)];
            float *e = eye + 4 * at;
            e[0] = mv[0] * c[0] + mv[4] * c[1] + mv[8] * c[2] + mv[12];
            e[1] = mv[1] * c[0] + mv[5] * c[1] + mv[9] * c[2] + mv[13];
            e[2] = depth[i];
            e[3] = b->radii[n0 + i];
        }
        q[0] = v;
        q[1] = v + 1;
        q[2] = v + 2;
        q[3] = v + 3;
    }
}

int impostor_culling = 1;
int impostor_spheres_culled = 0;

// Leaving out the spheres that nearer ones hide. The spheres are visited nearest first on a
// coarse grid of the viewport (cells of one or two pixels square) that holds, per cell, the eye
// depth behind which a sphere already drawn hides everything. A sphere is left out when every cell
// its outline can touch hides it: each cell's depth lies in front of the sphere's nearest point.
// A sphere that is drawn then marks the cells its occluder covers whole: a disc parallel to the
// screen half a radius in front of its centre, of radius 0.85 r, so every point of it lies
// inside the sphere and every ray through it meets the sphere's surface before it. Hence a
// left-out sphere is hidden at every pixel, whatever the projection.
//
// Only opaque spheres the near and far planes leave whole may hide others: a sphere the near
// plane cuts shows what lies behind its missing cap. With clip planes, blending or a screen
// door nothing is left out (the caller checks).
namespace
{

struct Projector {
    float mv[16], pj[16];
    float vp[4];
    int perspective;
    float near_d, far_d; // eye depths of the near and far planes

    // Viewport pixel (relative to the viewport's corner) of an eye point at depth z = -e[2] > 0.
    float pixel_x(float x, float z) const
    {
        const float w = perspective ? z : 1.0f;
        return ((pj[0] * x + pj[8] * -z + pj[12]) / w * 0.5f + 0.5f) * vp[2];
    }
    float pixel_y(float y, float z) const
    {
        const float w = perspective ? z : 1.0f;
        return ((pj[5] * y + pj[9] * -z + pj[13]) / w * 0.5f + 0.5f) * vp[3];
    }
};
} // namespace

// Floor and ceiling without a call into the maths library.
static inline int ifloor(float x)
{
    const int i = (int)x;
    return i - (x < (float)i);
}

static inline int iceil(float x)
{
    const int i = (int)x;
    return i + (x > (float)i);
}

// Lowers to z the depth of the grid's cells (cell x cell pixels) whose pixel centres all lie
// in the disc (viewport pixels), in rows jlo .. jhi - 1: the pixels are drawn where their centres
// are covered.
static void mark_disc(std::vector<float> &grid, int gw, int jlo, int jhi, int cell, float cx,
                      float cy, float rad, float z)
{
    if (rad <= 0.0f)
        return;
    const float inset = 0.5f, span = (float)cell - 0.5f;
    const int j0 = std::max(jlo, ifloor((cy - rad) / (float)cell)),
              j1 = std::min(jhi - 1, ifloor((cy + rad) / (float)cell));
    for (int j = j0; j <= j1; j++) {
        const float y = (float)(j * cell);
        const float dy = std::max(std::fabs(y + inset - cy), std::fabs(y + span - cy));
        if (dy >= rad)
            continue;
        const float half = std::sqrt(rad * rad - dy * dy);
        const int a = std::max(0, iceil((cx - half - inset) / (float)cell)),
                  b = std::min(gw - 1, ifloor((cx + half - span) / (float)cell));
        float *row = &grid[(size_t)j * gw];
        for (int i = a; i <= b; i++)
            row[i] = std::min(row[i], z);
    }
}

int impostor_cull_bands = 0;

namespace
{
// The grid, its cells and the spheres (eye x, y, depth, model radius, nearest first) one band of
// rows is tested against.
struct CullPass {
    const Projector *p;
    const float *eye;
    GLsizei count;
    float scale;
    int cell, gw, gh;
    std::vector<float> *grid;
};
} // namespace

// Rows jlo .. jhi - 1 of the grid: keep[s] = 2 for the spheres that must be drawn whatever the
// other rows hold, 1 for those that show in these rows, 0 for those hidden here or drawn
// nowhere. A sphere that shows in the band marks its occluder in the band's rows.
//
// The bands are independent: a sphere hidden in a band's rows but shown in another's would mark
// in the hidden band only cells of its outline, which already lie in front of its nearest point
// and so in front of its occluder, so the mark changes nothing. Hence the spheres left out are
// the same however the rows are split.
static void cull_band(const CullPass &c, int jlo, int jhi, unsigned char *keep)
{
    const Projector &p = *c.p;
    std::vector<float> &grid = *c.grid;
    const int gw = c.gw, cell = c.cell;
    for (GLsizei q = 0; q < c.count; q += 4) {
        const float *e = c.eye + q;
        const float r = e[3] * c.scale, d = e[2];
        unsigned char &k = keep[q / 4];
        if (!(d - r > p.near_d)) {
            k = 2;
            continue;
        }
        k = 0;
        // The outline lies inside the projection of the sphere's bounding cube, whose
        // extremes in x / z and y / z are at its corners.
        const float y0 = p.pixel_y(e[1] - r, e[1] - r < 0.0f ? d - r : d + r),
                    y1 = p.pixel_y(e[1] + r, e[1] + r > 0.0f ? d - r : d + r);
        // The pixels whose centres the outline may cover, and their cells.
        const float slack = 0.01f;
        const int pj0 = iceil(y0 - 0.5f - slack), pj1 = ifloor(y1 - 0.5f + slack);
        const int j0 = std::max(jlo, pj0 / cell), j1 = std::min(jhi - 1, pj1 / cell);
        if (j0 > j1 || pj1 < 0 || pj0 >= (int)p.vp[3] || pj0 > pj1)
            continue;
        const float x0 = p.pixel_x(e[0] - r, e[0] - r < 0.0f ? d - r : d + r),
                    x1 = p.pixel_x(e[0] + r, e[0] + r > 0.0f ? d - r : d + r);
        const int pi0 = iceil(x0 - 0.5f - slack), pi1 = ifloor(x1 - 0.5f + slack);
        // Off the viewport, or between pixel centres, nothing of it is drawn.
        if (pi1 < 0 || pi0 >= (int)p.vp[2] || pi0 > pi1)
            continue;
        const int i0 = std::max(0, pi0 / cell), i1 = std::min(gw - 1, pi1 / cell);
        const float hidden_at = (d - r) * (1.0f - 1e-4f);
        for (int j = j0; j <= j1 && !k; j++) {
            const float *row = &grid[(size_t)j * gw];
            for (int i = i0; i <= i1; i++)
                if (!(row[i] < hidden_at)) {
                    k = 1;
                    break;
                }
        }
        if (!k)
            continue;
        // Nested discs: a wide one near the centre, narrower ones nearer the front (two for
        // spheres a few pixels across).
        static const float discs[2][3][2] = {{{0.92f, 0.35f}, {0.75f, 0.63f}, {0.5f, 0.85f}},
                                             {{0.92f, 0.35f}, {0.6f, 0.78f}, {0.0f, 0.0f}}};
        const float(*disc)[2] = discs[cell == 1];
        for (int n = 0; n < 3 && disc[n][0] > 0.0f; n++) {
            const float zo = d - disc[n][1] * r;
            if (zo >= p.far_d)
                continue;
            const float cx = p.pixel_x(e[0], zo), cy = p.pixel_y(e[1], zo);
            const float ex = p.pixel_x(e[0] + disc[n][0] * r, zo);
            mark_disc(grid, gw, jlo, jhi, cell, cx, cy, std::fabs(ex - cx) - 0.25f, zo);
        }
    }
}

// `eye` holds the spheres' eye x, y, depth and model radius in the order of `idx`. Big sets are
// split into two bands of rows, the upper band tested on a second thread.
static GLsizei cull_hidden(const Projector &p, const float *eye, GLuint *idx, GLsizei count)
{
    if (count <= 0)
        return count;
    CullPass c;
    c.p = &p;
    c.eye = eye;
    c.count = count;
    c.scale = std::sqrt(p.mv[0] * p.mv[0] + p.mv[1] * p.mv[1] + p.mv[2] * p.mv[2]);
    // Cells of one pixel where the spheres are small on the screen, of two where they are big
    // (fewer cells to mark, and a big sphere's disc covers them whole).
    c.cell = 2;
    {
        const float *e = eye + 4 * (count / 8);
        const float w = p.perspective ? std::max(e[2], 1e-6f) : 1.0f;
        if (e[3] * c.scale * p.pj[0] * 0.5f * p.vp[2] / w < 8.0f)
            c.cell = 1;
    }
    c.gw = ((int)p.vp[2] + c.cell - 1) / c.cell;
    c.gh = ((int)p.vp[3] + c.cell - 1) / c.cell;
    if (c.gw <= 0 || c.gh <= 0)
        return count;
    static std::vector<float> grid;
    grid.assign((size_t)c.gw * c.gh, 1e30f);
    c.grid = &grid;
    const size_t n = (size_t)count / 4;
    int bands = impostor_cull_bands > 0 ? impostor_cull_bands : n >= 8192 ? 2 : 1;
    bands = std::max(1, std::min(bands, std::min(c.gh, 8)));
    static std::vector<unsigned char> keep;
    keep.resize(n * (size_t)bands);
    // The rows split where the spheres' centres divide in equal numbers.
    std::vector<int> split(bands + 1, c.gh);
    split[0] = 0;
    if (bands > 1) {
        std::vector<GLsizei> per_row(c.gh + 1, 0);
        for (size_t i = 0; i < n; i++) {
            const float *e = eye + 4 * i;
            const float y = p.pixel_y(e[1], e[2]) / (float)c.cell;
            per_row[y >= 0.0f ? (y < (float)c.gh ? (int)y : c.gh - 1) : 0]++;
        }
        size_t seen = 0;
        int b = 1;
        for (int j = 0; j < c.gh && b < bands; j++) {
            seen += per_row[j];
            while (b < bands && seen * bands >= n * b)
                split[b++] = j + 1;
        }
        for (int k = 1; k <= bands; k++)
            split[k] = std::max(split[k], split[k - 1]);
    }
    std::vector<std::thread> pool;
    for (int b = 1; b < bands; b++)
        pool.emplace_back(cull_band, std::cref(c), split[b], split[b + 1], keep.data() + n * b);
    cull_band(c, split[0], split[1], keep.data());
    for (std::thread &t : pool)
        t.join();
    GLsizei kept = 0;
    for (size_t i = 0; i < n; i++) {
        int k = 0;
        for (int b = 0; b < bands; b++)
            k |= keep[n * b + i];
        if (!k)
            continue;
        const GLsizei q = (GLsizei)(4 * i);
        if (kept != q)
            memmove(idx + kept, idx + q, 4 * sizeof(GLuint));
        kept += 4;
    }
    return kept;
}

// The projection of the eye depths of the near and far planes.
static int make_projector(Projector *p)
{
    glGetFloatv(GL_MODELVIEW_MATRIX, p->mv);
    glGetFloatv(GL_PROJECTION_MATRIX, p->pj);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    for (int k = 0; k < 4; k++)
        p->vp[k] = (float)vp[k];
    const float *m = p->pj;
    p->perspective = m[11] < -0.5f && m[15] == 0.0f;
    if (!p->perspective && !(m[11] == 0.0f && m[15] == 1.0f))
        return 0;
    if (m[3] != 0.0f || m[7] != 0.0f || m[1] != 0.0f || m[4] != 0.0f || m[0] <= 0.0f ||
        m[5] <= 0.0f)
        return 0; // not a frustum or box seen along -z
    if (p->perspective) {
        p->near_d = m[14] / (m[10] - 1.0f);
        p->far_d = m[14] / (m[10] + 1.0f);
    } else {
        p->near_d = (m[14] + 1.0f) / m[10];
        p->far_d = (m[14] - 1.0f) / m[10];
    }
    return p->near_d > 0.0f || !p->perspective;
}

// Whether hidden spheres may be left out: nothing shows through or cuts into a sphere.
static int may_cull(void)
{
    if (!impostor_culling || glIsEnabled(GL_BLEND) || glIsEnabled(GL_POLYGON_STIPPLE))
        return 0;
    for (int i = 0; i < 6; i++)
        if (glIsEnabled(GL_CLIP_PLANE0 + i))
            return 0;
    return 1;
}

static void draw_sphere_range(GLint first, GLsizei count)
{
    if (count > 0)
        glDrawElements(GL_QUADS, count, GL_UNSIGNED_INT, (const void *)(sizeof(GLuint) * first));
}

// Draws the spheres nearest first, those of transparent space filling through the screen door,
// leaving out (space filling) the opaque ones nearer spheres hide.
static void draw_sorted_spheres(Buffers *b, int spacefill, int in_buffer_order)
{
    float mv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    b->indices.resize((size_t)b->n_sphere_vertices);
    sort_spheres(b, mv, 0, b->n_stippled, b->indices.data());
    GLsizei n_opaque = b->n_sphere_vertices - b->n_stippled;
    b->eye.resize((size_t)n_opaque);
    sort_spheres(b, mv, b->n_stippled, n_opaque, b->indices.data() + b->n_stippled, b->eye.data());
    Projector proj;
    // Space filling hides most of its atoms; the thin sticks' and balls' spheres hide
    // too few to pay for the test.
    if (spacefill && may_cull() && make_projector(&proj)) {
        const GLsizei n =
            cull_hidden(proj, b->eye.data(), b->indices.data() + b->n_stippled, n_opaque);
        impostor_spheres_culled = (n_opaque - n) / 4;
        n_opaque = n;
    }
    if (in_buffer_order) {
        // The spheres kept, back in the buffer's order (see the caller).
        GLuint *q = b->indices.data() + b->n_stippled;
        b->kept.assign((size_t)b->n_sphere_vertices / 4, 0);
        for (GLsizei i = 0; i < n_opaque; i += 4)
            b->kept[q[i] / 4] = 1;
        GLsizei at = 0;
        for (size_t s = (size_t)b->n_stippled / 4; s < b->kept.size(); s++)
            if (b->kept[s])
                for (GLuint k = 0; k < 4; k++)
                    q[at++] = (GLuint)(4 * s) + k;
    }
    if (!b->order)
        glGenBuffers(1, &b->order);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b->order);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(b->indices.size() * sizeof(GLuint)),
                 b->indices.data(), GL_STREAM_DRAW);
    if (b->n_stippled > 0) {
        // Transparent space filling: the atoms through the screen door.
        glPolygonStipple(halftone1);
        glEnable(GL_POLYGON_STIPPLE);
        draw_sphere_range(0, b->n_stippled);
        glDisable(GL_POLYGON_STIPPLE);
    }
    draw_sphere_range(b->n_stippled, n_opaque);
}

static int wanted(void)
{
    if (impostors_wanted < 0) {
        const char *v = getenv("ORVALIS_IMPOSTORS");
        impostors_wanted = v && strcmp(v, "0") == 0 ? 0 : 1;
        const char *c = getenv("ORVALIS_IMPOSTOR_CULL");
        if (c && strcmp(c, "0") == 0)
            impostor_culling = 0;
        if (const char *t = getenv("ORVALIS_IMPOSTOR_CULL_BANDS"))
            impostor_cull_bands = atoi(t);
    }
    return impostors_wanted;
}

// Textures on atoms or bonds stay with the display lists, which carry the texture coordinates.
static int textured(void)
{
    if (!bit.texture)
        return 0;
    if (bond_texture)
        return 1;
    for (int i = 0; i < N_ELEMENTS; i++)
        if (element[i].texture)
            return 1;
    return 0;
}

int draw_impostor_model(Mol *mol)
{
    if (!wanted())
        return 0;
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_RENDER || textured() || !impostors_available())
        return 0;
    const Program *sphere_prog = program_for(0), *stick_prog = program_for(1);
    if (!sphere_prog || !stick_prog)
        return 0;
    Buffers *b = buffers_of(mol);

    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_STIPPLE_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_CULL_FACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);

    if (b->n_sphere_vertices > 0) {
        glUseProgram(sphere_prog->id);
        set_uniforms(*sphere_prog);
        glBindBuffer(GL_ARRAY_BUFFER, b->spheres);
        const GLsizei st = sizeof(SphereVertex);
        glVertexPointer(3, GL_FLOAT, st, AT(SphereVertex, centre));
        glTexCoordPointer(4, GL_FLOAT, st, AT(SphereVertex, corner_radius_shine));
        glColorPointer(4, GL_UNSIGNED_BYTE, st, AT(SphereVertex, diffuse));
        glSecondaryColorPointer(3, GL_UNSIGNED_BYTE, st, AT(SphereVertex, specular));
        glClientActiveTexture(GL_TEXTURE1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_FLOAT, st, AT(SphereVertex, base));
        glClientActiveTexture(GL_TEXTURE0);
        impostor_spheres_culled = 0;
        // The depth written by the fragment programs keeps the GL from rejecting hidden
        // fragments before shading them, so the nearest-first order gains nothing in itself:
        // the opaque spheres are drawn in the buffer's order, and sorted only for leaving out
        // the hidden ones in space filling (which then draws the kept ones in the buffer's
        // order too, so the picture is the same with and without it: a sphere left out ties
        // with none). Reading the vertices in sequence, with no sort and no index upload where
        // nothing is left out, saves 8 to 28 ms a frame of sticks of 114,520 atoms. Blending
        // and the screen door keep the sorted order, which their pictures depend on.
        const int spacefill = model_of(mol) == MODEL_SPACEFILL;
        if (glIsEnabled(GL_BLEND) || b->n_stippled > 0)
            draw_sorted_spheres(b, spacefill, 0);
        else if (spacefill && may_cull())
            draw_sorted_spheres(b, 1, 1);
        else
            glDrawArrays(GL_QUADS, 0, b->n_sphere_vertices);
    }
    if (b->n_stick_vertices > 0) {
        glUseProgram(stick_prog->id);
        set_uniforms(*stick_prog);
        glBindBuffer(GL_ARRAY_BUFFER, b->sticks);
        glEnableClientState(GL_NORMAL_ARRAY);
        const GLsizei st = sizeof(StickVertex);
        glVertexPointer(3, GL_FLOAT, st, AT(StickVertex, a));
        glNormalPointer(GL_FLOAT, st, AT(StickVertex, b));
        glTexCoordPointer(4, GL_FLOAT, st, AT(StickVertex, end_side_radius_shine));
        glColorPointer(4, GL_UNSIGNED_BYTE, st, AT(StickVertex, diffuse));
        glSecondaryColorPointer(3, GL_UNSIGNED_BYTE, st, AT(StickVertex, specular));
        glClientActiveTexture(GL_TEXTURE1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_FLOAT, st, AT(StickVertex, base));
        glClientActiveTexture(GL_TEXTURE0);
        glDrawArrays(GL_QUADS, 0, b->n_stick_vertices);
    }
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glClientActiveTexture(GL_TEXTURE1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glPopClientAttrib();
    glPopAttrib();

    // What the display lists still draw: the picked atoms and the picked sticks, in the pick
    // material, and the box.
    if (picking_mode)
        for (AtoM *a = mol->firstatom; a; a = a->next)
            if (a->picked)
                draw_atom(mol, a);
    if (model_of(mol) != MODEL_BALL_AND_STICK)
        for (Bond *bond = mol->firstbond; bond; bond = bond->next)
            if (bond->picked && bond->type != BOND_HYDROGEN && bond_shown(mol, bond))
                draw_color_stick(mol, bond);
    if (mol->box_on) {
        glCallList(box_mat);
        draw_solidbox();
    }
    return 1;
}
