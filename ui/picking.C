// ui/picking.C: picking mode: the mouse callbacks that replace manipulation, the ray cast
// through the clicked pixel (arithmetic in interact/pick_math.C), the highlight drawn straight
// into the front buffer, and the actions of the pick codes. The collecting actions keep their
// atoms here until their last atom arrives or the mode ends; a molecule that is freed takes its
// collected atoms with it.
#include "ui/picking.h"

#include <cstdint>

#include <GL/gl.h>
#include <GL/glut.h>

#include "core/alloc.h"
#include "core/log.h"
#include "core/view_hooks.h"
#include "interact/manipulate.h"
#include "interact/measure.h"
#include "interact/pick_math.h"
#include "interact/view_math.h"
#include "qc/calc.h"
#include "render/materials.h"
#include "render/models.h"
#include "render/scene.h"
#include "render/surfaces.h"
#include "surface/surflist.h"
#include "ui/color_editor.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"
#include "ui/menu.h"
#include "ui/texture_editor.h"

int pick_key = -1;

// ---- state of the collecting actions ----
// The slots, sums and counts of the atom-collecting actions other than the match.
static struct PickSlots {
    AtoM *apd1 = nullptr;   // distance and add-bond
    AtoM *apa[3] = {};      // angle
    AtoM *apt[4] = {};      // dihedral
    int napa = 0, napt = 0; // atoms collected for the angle and the dihedral
    Mol *mpsame = nullptr;  // molecule of the first atom of a multi-atom action
    float xcoor = 0.0f, ycoor = 0.0f, zcoor = 0.0f; // dummy atom: sum of positions
    int divisor = 0;
    float mvec[3] = {0.0f, 0.0f, 0.0f}; // rotation centre: sum of negated positions
    int divisor_center = 0;
} collecting;
// The matched atoms of the two molecules, in pick order.
static struct PickMatch {
    AtoM **a1 = nullptr, **a2 = nullptr;
    int na1 = 0, na2 = 0;
    Mol *m1 = nullptr, *m2 = nullptr;
} match;

static void forget_match(void)
{
    mem_free(match.a1);
    mem_free(match.a2);
    match = PickMatch();
}

static void forget_slots(void) { collecting = PickSlots(); }

static void forget_collected(void)
{
    forget_slots();
    forget_match();
}

// A molecule is freed: nothing collected may point into it any more.
static void forget_mol(Mol *mol)
{
    if (mol == collecting.mpsame)
        forget_slots();
    if (mol == match.m1 || mol == match.m2)
        forget_match();
}

static int is_dummy(const AtoM *ap) { return ap && ap->ord == 0; }

// Dummy atoms of the current molecule are about to go: forget every collection holding one.
static void forget_dummy_picks(void)
{
    int held = is_dummy(collecting.apd1);
    for (AtoM *a : collecting.apa)
        held |= is_dummy(a);
    for (AtoM *a : collecting.apt)
        held |= is_dummy(a);
    for (int i = 0; i < match.na1; i++)
        held |= is_dummy(match.a1[i]);
    for (int i = 0; i < match.na2; i++)
        held |= is_dummy(match.a2[i]);
    if (held)
        forget_collected();
}

void reset_picking_state(void)
{
    forget_collected();
    pick_key = -1;
}

// ---- mode ----

static void set_main_callbacks(void (*mouse_cb)(int, int, int, int), void (*motion_cb)(int, int))
{
    if (mainwin <= 0)
        return;
    const int current = glutGetWindow();
    glutSetWindow(mainwin);
    glutMouseFunc(mouse_cb);
    glutMotionFunc(motion_cb);
    if (current > 0)
        glutSetWindow(current);
}

int enter_pick(int value, const char *string)
{
    picking_mode = 1;
    pick_key = value;
    set_main_callbacks(picking_mouse, picking_motion);
    logprint("");
    logprint("Entering picking mode");
    logprint("   return with middle mouse");
    logprint("   or \"Done picking\"");
    logprint(string ? string : "");
    update_logs();
    return 1;
}

int enter_pick(int value, char *string) { return enter_pick(value, (const char *)string); }

void center(void) { enter_pick(PICK_CENTER, "Pick atoms"); }

static void make_main_window_current(void) { set_window_if_open(mainwin); }

// The potential of `key` (CALC_MEP or CALC_ESP) mapped onto `sp`, the main panel usable again.
static void potential_on_surface(int key, Surface *sp)
{
    set_main_panel_enabled(1);
    make_main_window_current();
    if (key == CALC_ESP)
        esp_dot_surface(sp);
    else
        mep_dot_surface(sp);
}

static void finish_picking(void)
{
    if (collecting.divisor > 1 && collecting.mpsame) {
        actualmol = collecting.mpsame;
        AtoM *dummy = add_atom(0, collecting.xcoor / (float)collecting.divisor,
                               collecting.ycoor / (float)collecting.divisor,
                               collecting.zcoor / (float)collecting.divisor);
        extend_atom_entries(collecting.mpsame);
        updateAtomList(dummy);
    }
    if (collecting.divisor_center > 0 && collecting.mpsame)
        for (int i = 0; i < 3; i++)
            collecting.mpsame->centervec[i] = collecting.mvec[i] / (float)collecting.divisor_center;
    if (match.a1 && match.a2) {
        const int n = match.na1 < match.na2 ? match.na1 : match.na2;
        Matrix matrix;
        if (match.m1 && match.m2 && fit_atoms(n, match.a1, match.a2, matrix, match.m1, match.m2))
            move_fittedmol(match.m1, match.m2, matrix);
        else
            showinfobox("matching error");
    }
    picking_mode = 0;
    for (Mol *mol = firstmol; mol; mol = mol->next)
        for (AtoM *a = mol->firstatom; a; a = a->next)
            a->picked = 0;
    forget_collected();
    action_key = 0;
    pick_key = -1;
    set_main_panel_enabled(1);
    set_main_callbacks(mouse, motion);
    logprint("");
    logprint("Picking mode done");
    update_logs();
    post_redisplay();
    update_interface_flags();
}

// ---- the ray ----

void getWorldSpaceRay(long ix, long iy, float *rayStart, float *rayEnd)
{
    Matrix projection;
    glGetFloatv(GL_PROJECTION_MATRIX, &projection[0][0]);
    getWorldSpaceRay(ix, iy, projection, xsize, ysize, rayStart, rayEnd);
}

void getObjectSpaceRay(float *wsStart, float *wsEnd, float *osStart, float *osEnd)
{
    Matrix modelview;
    glGetFloatv(GL_MODELVIEW_MATRIX, &modelview[0][0]);
    getObjectSpaceRay(modelview, wsStart, wsEnd, osStart, osEnd);
}

void *my_pick(int key, int x, int y)
{
    picking_mode = 1;
    const int texture = bit.texture;
    bit.texture = 0;
    pick_bond_factor = bond_factor;
    pick_vdw_factor = vdW_factor;
    make_main_window_current();
    init_persp();
    Matrix projection, base;
    glGetFloatv(GL_PROJECTION_MATRIX, &projection[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, &base[0][0]);
    // Window rows count from the top, GL's from the bottom.
    const long iy = (long)ysize - y - 1, ix = x;
    PickHit hit;
    pick_nearest(key, ix, iy, xsize, ysize, projection, base, &hit);
    if (hit.object) {
        actualmol = hit.mol;
        highLight((unsigned long)(uintptr_t)hit.object, key, hit.mol, hit.tri);
    }
    bit.texture = texture;
    return hit.object;
}

void highLight(unsigned long objName, int key, Mol *mp, Triangle *)
{
    if (!objName || !mp)
        return;
    void *object = (void *)(uintptr_t)objName;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    global_move();
    individual_move(mp);
    glDrawBuffer(GL_FRONT);
    switch (key) {
        case PICK_KIND_ATOM: {
            AtoM *atom = (AtoM *)object;
            atom->picked = 1;
            draw_atom(mp, atom);
            break;
        }
        case PICK_KIND_BOND: {
            Bond *bond = (Bond *)object;
            bond->picked = 1;
            draw_color_stick(mp, bond);
            bond->picked = 0;
            break;
        }
        case PICK_SURFACE:
            glCallList(pick_mat);
            draw_highlight_surf((Surface *)object);
            break;
        case PICK_MOL:
            for (AtoM *a = mp->firstatom; a; a = a->next) {
                const unsigned was = a->picked;
                a->picked = 1;
                draw_atom(mp, a);
                a->picked = was;
            }
            if (mp->firstsurf) {
                glCallList(pick_mat);
                for (Surface *s = mp->firstsurf; s; s = s->next)
                    draw_highlight_surf(s);
            }
            break;
        default:
            break;
    }
    glFlush();
    glDrawBuffer(GL_BACK);
    glPopMatrix();
}

// ---- the actions ----

static void not_same_molecule(AtoM *ap)
{
    ap->picked = 0;
    actualmol = collecting.mpsame;
    logprint("atom not in the same molecule");
    update_logs();
    post_redisplay();
}

// Pairs (a distance, a new bond): the first pick is remembered with its molecule; 1 when `ap`
// is the second atom of the pair.
static int second_of_pair(AtoM *ap)
{
    if (!collecting.apd1) {
        collecting.apd1 = ap;
        collecting.mpsame = actualmol;
        return 0;
    }
    return ap != collecting.apd1;
}

static void pick_distance(AtoM *ap)
{
    if (!second_of_pair(ap))
        return;
    if (actualmol == collecting.mpsame)
        measure_distance(collecting.apd1, ap);
    else
        measure_intermolecular_distance(collecting.apd1, collecting.mpsame, ap, actualmol);
    collecting.apd1 = nullptr;
}

// One more atom for an angle (3 slots) or a dihedral (4 slots); 1 when the slots are full.
static int collect_atom(AtoM *ap, AtoM **slots, int *n, int size)
{
    if (*n == 0) {
        slots[0] = ap;
        *n = 1;
        collecting.mpsame = actualmol;
        return 0;
    }
    if (ap == slots[*n - 1])
        return 0;
    if (actualmol != collecting.mpsame) {
        not_same_molecule(ap);
        return 0;
    }
    slots[(*n)++] = ap;
    if (*n < size)
        return 0;
    *n = 0;
    return 1;
}

static int bonded(const Mol *mol, const AtoM *a, const AtoM *b)
{
    for (const Bond *bp = mol->firstbond; bp; bp = bp->next)
        if ((bp->a == a && bp->b == b) || (bp->a == b && bp->b == a))
            return 1;
    return 0;
}

static void pick_add_bond(AtoM *ap)
{
    if (!second_of_pair(ap))
        return;
    if (actualmol != collecting.mpsame) {
        not_same_molecule(ap);
        return;
    }
    // A second bond on a bonded pair would hide under the first and survive "del bond".
    if (!bonded(actualmol, collecting.apd1, ap)) {
        actualmol->nbonds++;
        add_bond(collecting.apd1, ap);
    }
    collecting.apd1->picked = ap->picked = 0;
    collecting.apd1 = nullptr;
    post_redisplay();
}

// The dummy atom (sum) and the rotation centre (negated sum) collect atoms of one molecule.
static void pick_sum(int key, AtoM *ap)
{
    if (collecting.divisor == 0 && collecting.divisor_center == 0) {
        collecting.mpsame = actualmol;
    } else if (actualmol != collecting.mpsame) {
        not_same_molecule(ap);
        return;
    }
    if (key == GEOM_ADD_DUMMY) {
        collecting.xcoor += ap->coord[0];
        collecting.ycoor += ap->coord[1];
        collecting.zcoor += ap->coord[2];
        collecting.divisor++;
    } else {
        for (int i = 0; i < 3; i++)
            collecting.mvec[i] -= ap->coord[i];
        collecting.divisor_center++;
    }
}

static int append_atom(AtoM ***list, int *n, AtoM *ap)
{
    AtoM **grown = (AtoM **)mem_realloc(*list, (size_t)(*n + 1) * sizeof *grown);
    if (!grown)
        return 0;
    *list = grown;
    (*list)[(*n)++] = ap;
    return 1;
}

static void pick_match(AtoM *ap)
{
    if (!match.a1 && !(match.a1 = (AtoM **)mem_alloc(sizeof *match.a1))) {
        showinfobox("match:\ncan't allocate atom-pointer 1");
        return;
    }
    if (!match.a2 && !(match.a2 = (AtoM **)mem_alloc(sizeof *match.a2))) {
        showinfobox("match:\ncan't allocate atom-pointer 2");
        return;
    }
    if (!match.m1)
        match.m1 = actualmol;
    else if (!match.m2 && actualmol != match.m1)
        match.m2 = actualmol;
    if (actualmol != match.m1 && actualmol != match.m2) {
        showinfobox("match only two molecules at once");
        ap->picked = 0;
        post_redisplay();
        return;
    }
    const int first = actualmol == match.m1;
    if (!append_atom(first ? &match.a1 : &match.a2, first ? &match.na1 : &match.na2, ap)) {
        showinfobox("match:\ncan't reallocate atom-pointer 1");
        forget_match();
    }
}

static AtoM *atom_at(int x, int y) { return (AtoM *)my_pick(PICK_KIND_ATOM, x, y); }
static Bond *bond_at(int x, int y) { return (Bond *)my_pick(PICK_KIND_BOND, x, y); }
static Surface *surface_at(int x, int y) { return (Surface *)my_pick(PICK_SURFACE, x, y); }

// The actions whose object ends the mode; 0 for the other codes.
static int pick_and_finish(int key, int x, int y)
{
    switch (key) {
        case PICK_SURFACE:
            if (Surface *sp = surface_at(x, y)) {
                actualsurf = sp;
                finish_picking();
            }
            return 1;
        case CALC_MEP:
        case CALC_ESP:
            if (Surface *sp = surface_at(x, y)) {
                potential_on_surface(key, sp);
                finish_picking();
            }
            return 1;
        case SURF_GRID_VALUE:
            if (Surface *sp = surface_at(x, y)) {
                gridValues(sp);
                finish_picking();
            }
            return 1;
        case PICK_MOL:
            if (Mol *mp = (Mol *)my_pick(PICK_MOL, x, y)) {
                actualsurf = mp->firstsurf;
                finish_picking();
            }
            return 1;
        case PICK_COLOR_TO_SURFACE:
        case PICK_COLOR_FROM_SURFACE:
            if (Surface *sp = surface_at(x, y)) {
                actualsurf = sp;
                if (key == PICK_COLOR_TO_SURFACE)
                    assign_color_to_actualsurf();
                else
                    get_color_from_actualsurf();
                finish_picking();
            }
            return 1;
        case PICK_COLOR_TO_ATOM:
        case PICK_COLOR_FROM_ATOM:
            if (AtoM *ap = atom_at(x, y)) {
                if (key == PICK_COLOR_TO_ATOM)
                    assign_color_to_atom(ap);
                else
                    get_color_from_atom(ap);
                finish_picking();
            }
            return 1;
        case PICK_TEXTURE_TO_SURFACE:
        case PICK_REFLECT_ON_SURFACE:
        case PICK_PHONG_SURFACE:
            if (Surface *sp = surface_at(x, y)) {
                actualsurf = sp;
                texture_to_surface(sp, key == PICK_TEXTURE_TO_SURFACE   ? TEXGEN_OBJECT_LINEAR
                                       : key == PICK_REFLECT_ON_SURFACE ? TEXGEN_SPHERE_MAP
                                                                        : TEXGEN_NONE);
                make_main_window_current();
                finish_picking();
            }
            return 1;
        case PICK_TEXTURE_TO_ATOM:
        case PICK_REFLECT_ON_ATOM:
            if (AtoM *ap = atom_at(x, y)) {
                if (ap->ord >= 0 && ap->ord < N_ELEMENTS)
                    texture_to_element(&element[ap->ord], key == PICK_TEXTURE_TO_ATOM
                                                              ? TEXGEN_OBJECT_LINEAR
                                                              : TEXGEN_SPHERE_MAP);
                make_main_window_current();
                finish_picking();
            }
            return 1;
        default:
            return 0;
    }
}

static void pick_angle(AtoM *ap)
{
    if (collect_atom(ap, collecting.apa, &collecting.napa, 3))
        measure_valence(collecting.apa[0], collecting.apa[1], collecting.apa[2]);
}

static void pick_dihedral(AtoM *ap)
{
    if (collect_atom(ap, collecting.apt, &collecting.napt, 4))
        measure_dihedral(collecting.apt[0], collecting.apt[1], collecting.apt[2],
                         collecting.apt[3]);
}

static void pick_dummy(AtoM *ap) { pick_sum(GEOM_ADD_DUMMY, ap); }
static void pick_centre(AtoM *ap) { pick_sum(PICK_CENTER, ap); }

// The pick actions that take one atom under the pointer.
struct AtomPick {
    int code;
    void (*pick)(AtoM *ap);
};
static const AtomPick atom_picks[] = {
    {GEOM_ATOM, measure_atom},      {GEOM_DISTANCE, pick_distance}, {GEOM_ANGLE, pick_angle},
    {GEOM_DIHEDRAL, pick_dihedral}, {GEOM_ADD_DUMMY, pick_dummy},   {PICK_CENTER, pick_centre},
    {PICK_ADD_BOND, pick_add_bond}, {GEOM_MATCH, pick_match},
};

void pick_action(int key, int x, int y)
{
    if (key == MENU_DONE_PICKING) {
        finish_picking();
        return;
    }
    if (pick_and_finish(key, x, y))
        return;
    for (const AtomPick &p : atom_picks)
        if (p.code == key) {
            if (AtoM *ap = atom_at(x, y))
                p.pick(ap);
            update_interface_flags();
            return;
        }
    switch (key) {
        case PICK_DEL_BOND:
            if (Bond *bp = bond_at(x, y)) {
                rem_bond_from_list(bp);
                post_redisplay();
            }
            break;
        case BOND_SINGLE:
        case BOND_DOUBLE:
        case BOND_TRIPLE:
            if (Bond *bp = bond_at(x, y)) {
                if (actualmol && !actualmol->ball_and_stick)
                    Set_ball_and_stick();
                modify_bond_type((short)key, bp);
                post_redisplay();
            }
            break;
        case BOND_HYDROGEN:
            if (Bond *bp = bond_at(x, y)) {
                modify_bond_type(BOND_HYDROGEN, bp);
                post_redisplay();
            }
            break;
        default:
            break;
    }
    update_interface_flags();
}

void pick_surface(int key)
{
    Mol *mol = actualmol;
    if (!mol || !mol->firstsurf) {
        action_key = 0;
        set_main_panel_enabled(1);
        showinfobox("Load or generate a molecular surface first!");
        return;
    }
    pick_key = key;
    if (mol->firstsurf->next) {
        make_main_window_current();
        showinfobox("Pick a surface!");
        enter_pick(key, "Pick surface");
        return;
    }
    Surface *only = mol->firstsurf;
    if (key == CALC_MEP || key == CALC_ESP) {
        potential_on_surface(key, only);
    } else {
        gridValues(only);
    }
    action_key = 0;
    pick_key = -1; // no mode was entered
    post_redisplay();
}

// ---- mouse ----

void picking_mouse(int button, int state, int x, int y)
{
    if (!firstmol)
        return;
    if (state == GLUT_DOWN && current_button == -1 && !(glutGetModifiers() & GLUT_ACTIVE_SHIFT)) {
        if (button == GLUT_MIDDLE_BUTTON)
            pick_action(MENU_DONE_PICKING, x, y);
        else if (button == GLUT_LEFT_BUTTON)
            pick_action(pick_key, x, y);
        return;
    }
    // With Shift the buttons are tracked as in manipulation, so a left drag can turn.
    mouse(button, state, x, y);
}

void picking_motion(int x, int y)
{
    if (!firstmol || current_button != GLUT_LEFT_BUTTON || !(modifiers & GLUT_ACTIVE_SHIFT))
        return;
    nmx = x;
    nmy = y;
    mouse_rotation(&omx, &omy, &nmx, &nmy);
    omx = nmx;
    omy = nmy;
    post_redisplay();
}

// ---- menu hooks ----

static void start_geometry_picking(int code)
{
    const char *instruction = "";
    switch (code) {
        case GEOM_ATOM:
            instruction = "Show atomic data";
            break;
        case GEOM_DISTANCE:
            instruction = "Measure distances";
            break;
        case GEOM_ANGLE:
            instruction = "Measure angles";
            break;
        case GEOM_DIHEDRAL:
            instruction = "Measure dihedral angles";
            break;
        case GEOM_ADD_DUMMY:
            instruction = "Add dummy atom";
            break;
        case GEOM_MATCH:
            instruction = "Match two molecules";
            break;
        default:
            break;
    }
    enter_pick(code, instruction);
}

static void end_picking(void) { pick_action(MENU_DONE_PICKING, 0, 0); }

static void remove_dummy_atoms(void)
{
    forget_dummy_picks();
    remove_dummies();
}

void install_picking_hooks(void)
{
    menu_hooks.start_picking = start_geometry_picking;
    menu_hooks.end_picking = end_picking;
    menu_hooks.measure_all_distances = measure_alldist;
    menu_hooks.remove_dummies = remove_dummy_atoms;
    on_free_mol(forget_mol);
}
