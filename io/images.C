// io/images.C: the image writers on the RGB buffer `pixels` and the SGI image reader of the
// textures. `pixels` holds rows bottom first (GL order); SGI files keep that order, TIFF,
// JPEG, PNG and PPM files start at the top row. SGI files come from outside: every size in their
// header and tables is checked against the file before anything is allocated or read.
#include "io/images.h"

#include "core/alloc.h"
#include "core/log.h"
#include "core/safewrite.h"
#include "core/view_hooks.h"
#include "io/linereader.h"

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <strings.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

unsigned char *pixels = nullptr;

void release_pixels(void)
{
    mem_free(pixels);
    pixels = nullptr;
}

int image_bytes(long width, long height, size_t *bytes)
{
    if (width <= 0 || height <= 0)
        return 0;
    if ((unsigned long)width > SIZE_MAX / 3 / (unsigned long)height)
        return 0;
    const size_t n = (size_t)width * (size_t)height * 3;
    const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page_size > 0 && n / (size_t)page_size >= (size_t)pages)
        return 0;
    *bytes = n;
    return 1;
}

// "Can't open NAME: REASON<after>" or "Can't write ..." in the info box.
static void write_failed(const SafeFile *f, int opened, const char *after)
{
    char text[4200];
    snprintf(text, sizeof text, "%s %s: %s%s", opened ? "Can't write" : "Can't open", f->target,
             strerror(f->error ? f->error : EIO), after);
    showinfobox(text);
}

// Closes a file written row by row (`ok` 0 when a row failed, errno saying why); 1 when the
// whole file is in place, else 0 after the message.
static int close_written(SafeFile *out, int ok, const char *after)
{
    if (!ok)
        safe_fail(out, errno);
    if (!safe_close(out)) {
        write_failed(out, 1, after);
        return 0;
    }
    return 1;
}

// ---- SGI RGB ----

static int putbyte(FILE *fp, unsigned char value) { return fputc(value, fp) != EOF; }

static int putshort(FILE *fp, unsigned short value)
{
    const unsigned char b[2] = {(unsigned char)(value >> 8), (unsigned char)value};
    return fwrite(b, 1, 2, fp) == 2;
}

static int putlong(FILE *fp, unsigned long value)
{
    const unsigned char b[4] = {(unsigned char)(value >> 24), (unsigned char)(value >> 16),
                                (unsigned char)(value >> 8), (unsigned char)value};
    return fwrite(b, 1, 4, fp) == 4;
}

static int write_sgi_header(FILE *fp, const char *description, int width, int height)
{
    int ok = putshort(fp, 474) && putbyte(fp, 0) && putbyte(fp, 1) && putshort(fp, 3) &&
             putshort(fp, (unsigned short)width) && putshort(fp, (unsigned short)height) &&
             putshort(fp, 3) && putlong(fp, 0) && putlong(fp, 255) && putlong(fp, 0);
    char name[80] = {0};
    if (description)
        copy_text(name, sizeof name, description);
    ok = ok && fwrite(name, 1, sizeof name, fp) == sizeof name && putlong(fp, 0);
    const unsigned char zero[404] = {0};
    return ok && fwrite(zero, 1, sizeof zero, fp) == sizeof zero;
}

int writergb(const char *filename, const char *description, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return 0;
    SafeFile out;
    if (!safe_open(&out, filename, "wb")) {
        write_failed(&out, 0, "\n");
        return 0;
    }
    FILE *fp = out.fp;
    int ok = write_sgi_header(fp, description, width, height);
    std::vector<unsigned char> row((size_t)width);
    for (int channel = 0; channel < 3 && ok; channel++) {
        for (int y = 0; y < height && ok; y++) {
            const unsigned char *src = pixels + (size_t)y * (size_t)width * 3 + channel;
            for (int x = 0; x < width; x++)
                row[(size_t)x] = src[(size_t)x * 3];
            ok = fwrite(row.data(), 1, row.size(), fp) == row.size();
        }
    }
    return close_written(&out, ok, "\n");
}

int writergb_rle(const char *filename, const char *description, int width, int height)
{
    const int ok = writergb(filename, description, width, height);
    release_pixels();
    update_logs();
    return ok;
}

// ---- TIFF ----

// Opens the image file `filename` for the pixels read back; 0 when there are none or, after
// the message, the pixels released, when it can't be opened.
static int open_image_file(SafeFile *out, const char *filename)
{
    if (!pixels)
        return 0;
    if (safe_open(out, filename, "wb"))
        return 1;
    write_failed(out, 0, "\n");
    release_pixels();
    return 0;
}

// The end of a written image file: the message when it failed, the log redrawn.
static int image_file_done(const SafeFile *out, int ok)
{
    if (!ok)
        write_failed(out, 1, "\n");
    update_logs();
    return ok;
}

int writetiff(const char *filename, const char *description, int width, int height, int compression)
{
    // libtiff writes the temporary file by its name; the empty stream is closed at once.
    SafeFile out;
    if (!open_image_file(&out, filename))
        return 0;
    const int in_place = out.temp[0] == '\0';
    fclose(out.fp);
    out.fp = nullptr;
    // "b": big-endian, the file starts with MM.
    TIFF *tif = TIFFOpen(in_place ? out.target : out.temp, "wb");
    if (!tif) {
        safe_commit(&out, 0);
        write_failed(&out, 0, "\n");
        release_pixels();
        return 0;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, (uint32_t)width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, (uint32_t)height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, description);
    // The codec may change the scanline in place: hand it a copy of each row.
    std::vector<unsigned char> row((size_t)width * 3);
    int ok = 1;
    for (int y = 0; y < height && ok; y++) {
        memcpy(row.data(), pixels + (size_t)y * row.size(), row.size());
        errno = 0;
        if (TIFFWriteScanline(tif, row.data(), (uint32_t)(height - 1 - y), 0) < 0) {
            safe_fail(&out, errno);
            ok = 0;
        }
    }
    errno = 0;
    if (ok && TIFFFlush(tif) != 1) {
        safe_fail(&out, errno);
        ok = 0;
    }
    release_pixels();
    TIFFClose(tif);
    return image_file_done(&out, safe_commit(&out, ok));
}

// ---- JPEG ----

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf back;
    int saved_errno; // errno when libjpeg gave up (a failed fwrite sets it)
};

// libjpeg's own handler ends the program; a failed write only stops this image.
static void jpeg_failed(j_common_ptr info)
{
    JpegError *error = (JpegError *)info->err;
    error->saved_errno = errno;
    (*info->err->output_message)(info);
    longjmp(((JpegError *)info->err)->back, 1);
}

// The compression itself, apart so that the longjmp leaves no object of this frame behind.
// 1 when libjpeg saw no error.
static int compress_rows(jpeg_compress_struct *cinfo, JpegError *error, FILE *fp, int width,
                         int height, int quality)
{
    if (setjmp(error->back))
        return 0;
    jpeg_create_compress(cinfo);
    jpeg_stdio_dest(cinfo, fp);
    cinfo->image_width = (JDIMENSION)width;
    cinfo->image_height = (JDIMENSION)height;
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    const size_t stride = (size_t)width * 3;
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = pixels + (size_t)(height - 1 - (int)cinfo->next_scanline) * stride;
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return 1;
}

int writejpeg(const char *filename, int width, int height, int compression)
{
    SafeFile out;
    if (!open_image_file(&out, filename))
        return 0;
    jpeg_compress_struct cinfo;
    JpegError error;
    memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_failed;
    error.saved_errno = 0;
    if (!compress_rows(&cinfo, &error, out.fp, width, height, compression))
        safe_fail(&out, error.saved_errno);
    jpeg_destroy_compress(&cinfo);
    release_pixels();
    return image_file_done(&out, safe_close(&out));
}

// ---- PNG ----

int png_file_name(const char *filename)
{
    const size_t n = filename ? strlen(filename) : 0;
    return n > 4 && strcasecmp(filename + n - 4, ".png") == 0;
}

struct PngWrite {
    jmp_buf back;
    char message[200];
};

// libpng's errors come back here instead of ending the program.
static void png_failed(png_structp png, png_const_charp text)
{
    PngWrite *state = (PngWrite *)png_get_error_ptr(png);
    copy_text(state->message, sizeof state->message, text);
    longjmp(state->back, 1);
}

static void png_warned(png_structp, png_const_charp) {}

// The rows through libpng, apart so that the longjmp leaves no object of this frame behind;
// 0 with the reason in state->message.
static int png_rows(FILE *fp, PngWrite *state, const unsigned char *rgb, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, png_failed, png_warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        copy_text(state->message, sizeof state->message, "out of memory");
        return 0;
    }
    if (setjmp(state->back)) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text text;
    memset(&text, 0, sizeof text);
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = (png_charp) "Software";
    text.text = (png_charp)IMAGE_DESCRIPTION;
    png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    const size_t stride = (size_t)width * 3;
    for (int y = height - 1; y >= 0; y--)
        png_write_row(png, (png_const_bytep)(rgb + (size_t)y * stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 1;
}

static int png_refused(const char *filename, const char *why)
{
    char text[600];
    snprintf(text, sizeof text, "Can't write %s: %s", filename, why);
    showinfobox(text);
    return 0;
}

int write_png(const char *filename, const unsigned char *rgb, int width, int height)
{
    size_t bytes = 0;
    if (!rgb || !image_bytes(width, height, &bytes) || width > 1000000 || height > 1000000)
        return png_refused(filename, "no picture to write");
    // The new file is made beside the old one (same file system) and renamed over it.
    char temporary[4096];
    if (snprintf(temporary, sizeof temporary, "%s.XXXXXX", filename) >= (int)sizeof temporary)
        return png_refused(filename, "name too long");
    const int fd = mkstemp(temporary);
    if (fd < 0)
        return png_refused(filename, strerror(errno));
    // mkstemp makes the file private; give it the mode a new file of the user gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE *fp = fdopen(fd, "wb");
    if (!fp) {
        const int error = errno;
        close(fd);
        unlink(temporary);
        return png_refused(filename, strerror(error));
    }
    PngWrite state;
    state.message[0] = '\0';
    errno = 0;
    int ok = png_rows(fp, &state, rgb, width, height);
    int error = errno;
    if (ok && (fflush(fp) != 0 || fsync(fileno(fp)) != 0)) {
        ok = 0;
        error = errno;
    }
    if (ok && ferror(fp)) {
        ok = 0;
        error = errno ? errno : EIO;
    }
    if (fclose(fp) != 0 && ok) {
        ok = 0;
        error = errno;
    }
    if (ok && rename(temporary, filename) != 0) {
        ok = 0;
        error = errno;
    }
    if (ok)
        return 1;
    unlink(temporary);
    // A failed write of the stream tells errno; libpng's own complaints are texts.
    if (error)
        return png_refused(filename, strerror(error));
    return png_refused(filename, state.message[0] ? state.message : "write failed");
}

int writepng(const char *filename, int width, int height)
{
    const int ok = pixels ? write_png(filename, pixels, width, height) : 0;
    release_pixels();
    update_logs();
    return ok;
}

// ---- PPM ----

// The PPM file being streamed: one at a time.
static SafeFile ppm_out;

FILE *ppm_begin(const char *filename, int width, int height)
{
    if (!safe_open(&ppm_out, filename, "wb")) {
        write_failed(&ppm_out, 0, "");
        return nullptr;
    }
    FILE *fp = ppm_out.fp;
    fprintf(fp, "P6\n");
    fprintf(fp, "# ppm-file created by %s\n", "ORVALIS");
    fprintf(fp, "%i %i\n", width, height);
    fprintf(fp, "255\n");
    return fp;
}

int ppm_write_band(FILE *fp, const unsigned char *band, int width, int rows)
{
    const size_t stride = (size_t)width * 3;
    for (int y = rows - 1; y >= 0; y--)
        if (fwrite(band + (size_t)y * stride, 1, stride, fp) != stride)
            return 0;
    return 1;
}

int ppm_end(FILE *fp, int ok)
{
    if (!fp || fp != ppm_out.fp)
        return 0;
    return close_written(&ppm_out, ok, "");
}

// ---- SGI reader ----

static unsigned short be16(const unsigned char *b) { return (unsigned short)(b[0] << 8 | b[1]); }

static unsigned int be32(const unsigned char *b)
{
    return (unsigned int)b[0] << 24 | (unsigned int)b[1] << 16 | (unsigned int)b[2] << 8 | b[3];
}

static int run_length(const ImageRec *image) { return (image->type & 0xff00) == 0x0100; }

// Largest RGBA result read_sgi_add_alpha makes: far beyond any texture GL takes.
static const size_t SGI_MAX_BYTES = (size_t)1 << 28;

void ImageClose(ImageRec *image)
{
    if (!image)
        return;
    if (image->file)
        fclose(image->file);
    mem_free(image->tmp);
    mem_free(image->tmpR);
    mem_free(image->tmpG);
    mem_free(image->tmpB);
    mem_free(image->rowStart);
    mem_free(image->rowSize);
    mem_free(image);
}

static ImageRec *refuse(ImageRec *image, const char *name, const char *why)
{
    fprintf(stderr, "%s: %s\n", name, why);
    ImageClose(image);
    return nullptr;
}

// Header, sizes and the run-length tables; 0 with the reason in *why.
static int read_sgi_layout(ImageRec *image, const char **why)
{
    unsigned char header[12];
    if (fseek(image->file, 0, SEEK_END) != 0 || (image->file_size = ftell(image->file)) < 512 ||
        fseek(image->file, 0, SEEK_SET) != 0 || fread(header, 1, 12, image->file) != 12) {
        *why = "not an SGI image (too short)";
        return 0;
    }
    image->imagic = be16(header);
    image->type = be16(header + 2);
    image->dim = be16(header + 4);
    image->xsize = be16(header + 6);
    image->ysize = be16(header + 8);
    image->zsize = be16(header + 10);
    const size_t x = image->xsize, y = image->ysize, z = image->zsize;
    if ((image->type & 0xff) != 1 || x == 0 || y == 0 || z == 0) {
        *why = "unsupported SGI image (one byte a channel and non-zero sizes only)";
        return 0;
    }
    if (x * y * 4 > SGI_MAX_BYTES) {
        *why = "SGI image too large";
        return 0;
    }
    const size_t rows = y * z;
    if (!run_length(image)) {
        if ((size_t)image->file_size - 512 < rows * x) {
            *why = "SGI image truncated";
            return 0;
        }
        return 1;
    }
    if ((size_t)image->file_size - 512 < rows * 8) {
        *why = "SGI image truncated (row tables)";
        return 0;
    }
    image->rleEnd = 512 + 2 * rows * 4;
    image->rowStart = (unsigned int *)mem_calloc(rows, sizeof(unsigned int));
    image->rowSize = (int *)mem_calloc(rows, sizeof(int));
    std::vector<unsigned char> table(rows * 4);
    if (!image->rowStart || !image->rowSize) {
        *why = "Out of memory!";
        return 0;
    }
    for (int k = 0; k < 2; k++) {
        if (fseek(image->file, 512 + (long)(k * rows * 4), SEEK_SET) != 0 ||
            fread(table.data(), 1, table.size(), image->file) != table.size()) {
            *why = "SGI image truncated (row tables)";
            return 0;
        }
        for (size_t i = 0; i < rows; i++) {
            if (k == 0)
                image->rowStart[i] = be32(&table[i * 4]);
            else
                image->rowSize[i] = (int)be32(&table[i * 4]);
        }
    }
    return 1;
}

ImageRec *ImageOpen(const char *fileName)
{
    ImageRec *image = (ImageRec *)mem_calloc(1, sizeof(ImageRec));
    if (!image) {
        fprintf(stderr, "Out of memory!\n");
        return nullptr;
    }
    image->file = open_input(fileName, "rb");
    if (!image->file)
        return refuse(image, fileName, strerror(errno));
    const char *why = nullptr;
    if (!read_sgi_layout(image, &why))
        return refuse(image, fileName, why);
    // A run-length row of xsize pixels takes at most two bytes a pixel and its end mark.
    const size_t x = image->xsize;
    image->tmp = (unsigned char *)mem_alloc(2 * x + 2);
    image->tmpR = (unsigned char *)mem_alloc(x);
    image->tmpG = (unsigned char *)mem_alloc(x);
    image->tmpB = (unsigned char *)mem_alloc(x);
    if (!image->tmp || !image->tmpR || !image->tmpG || !image->tmpB)
        return refuse(image, fileName, "Out of memory!");
    return image;
}

// Expands one run-length row of `size` bytes into xsize pixels; 0 when it is corrupt.
static int expand_row(const unsigned char *in, size_t size, unsigned char *out, size_t xsize)
{
    size_t i = 0, o = 0;
    while (i < size) {
        const unsigned char control = in[i++];
        const size_t count = control & 0x7f;
        if (count == 0)
            break;
        if (o + count > xsize)
            return 0;
        if (control & 0x80) {
            if (i + count > size)
                return 0;
            memcpy(out + o, in + i, count);
            i += count;
        } else {
            if (i >= size)
                return 0;
            memset(out + o, in[i++], count);
        }
        o += count;
    }
    if (o < xsize) // a short row ends in black
        memset(out + o, 0, xsize - o);
    return 1;
}

int ImageGetRow(ImageRec *image, unsigned char *buf, int y, int z)
{
    if (!image || y < 0 || z < 0 || y >= image->ysize || z >= image->zsize)
        return 0;
    const size_t x = image->xsize;
    const size_t row = (size_t)y + (size_t)z * image->ysize;
    if (!run_length(image)) {
        return fseek(image->file, (long)(512 + row * x), SEEK_SET) == 0 &&
               fread(buf, 1, x, image->file) == x;
    }
    const size_t start = image->rowStart[row];
    const int size = image->rowSize[row];
    if (size <= 0 || (size_t)size > 2 * x + 2 || start < 512 ||
        start + (size_t)size > (size_t)image->file_size)
        return 0;
    if (fseek(image->file, (long)start, SEEK_SET) != 0 ||
        fread(image->tmp, 1, (size_t)size, image->file) != (size_t)size)
        return 0;
    return expand_row(image->tmp, (size_t)size, buf, x);
}

void rgbatorgba(const unsigned char *r, const unsigned char *g, const unsigned char *b,
                const unsigned char *a, unsigned char *out, int n)
{
    for (int i = 0; i < n; i++, out += 4) {
        out[0] = r[i];
        out[1] = g[i];
        out[2] = b[i];
        out[3] = a[i];
    }
}

void rgbtorgba(const unsigned char *r, const unsigned char *g, const unsigned char *b,
               unsigned char *out, int n)
{
    for (int i = 0; i < n; i++, out += 4) {
        out[0] = r[i];
        out[1] = g[i];
        out[2] = b[i];
        out[3] = 255;
    }
}

void latola(const unsigned char *b, const unsigned char *a, unsigned char *out, int n)
{
    for (int i = 0; i < n; i++, out += 2) {
        out[0] = b[i];
        out[1] = a[i];
    }
}

void bwtola(const unsigned char *b, unsigned char *out, int n)
{
    for (int i = 0; i < n; i++, out += 2) {
        out[0] = b[i];
        out[1] = 255;
    }
}

unsigned char *read_sgi_add_alpha(const char *name, int *width, int *height, int *components)
{
    ImageRec *image = ImageOpen(name);
    if (!image)
        return nullptr;
    const int x = image->xsize, y = image->ysize, z = image->zsize;
    // Channels beyond the fourth are left out: the texture is RGBA.
    const int comps = z == 1 || z == 3 ? z + 1 : (z > 4 ? 4 : z);
    const size_t stride = (size_t)x * (size_t)comps;
    unsigned char *result = (unsigned char *)mem_alloc(stride * (size_t)y);
    unsigned char *alpha = (unsigned char *)mem_alloc((size_t)x);
    if (!result || !alpha) {
        fprintf(stderr, "Out of memory!\n");
        mem_free(result);
        mem_free(alpha);
        ImageClose(image);
        return nullptr;
    }
    unsigned char *r = image->tmpR, *g = image->tmpG, *b = image->tmpB;
    int ok = 1;
    for (int row = 0; row < y && ok; row++) {
        unsigned char *out = result + (size_t)row * stride;
        if (z >= 4) {
            ok = ImageGetRow(image, r, row, 0) && ImageGetRow(image, g, row, 1) &&
                 ImageGetRow(image, b, row, 2) && ImageGetRow(image, alpha, row, 3);
            if (ok)
                rgbatorgba(r, g, b, alpha, out, x);
        } else if (z == 3) {
            ok = ImageGetRow(image, r, row, 0) && ImageGetRow(image, g, row, 1) &&
                 ImageGetRow(image, b, row, 2);
            if (ok)
                rgbtorgba(r, g, b, out, x);
        } else if (z == 2) {
            ok = ImageGetRow(image, r, row, 0) && ImageGetRow(image, alpha, row, 1);
            if (ok)
                latola(r, alpha, out, x);
        } else {
            ok = ImageGetRow(image, r, row, 0);
            if (ok)
                bwtola(r, out, x);
        }
    }
    mem_free(alpha);
    ImageClose(image);
    if (!ok) {
        fprintf(stderr, "%s: SGI image corrupt or truncated\n", name);
        mem_free(result);
        return nullptr;
    }
    *width = x;
    *height = y;
    *components = comps;
    return result;
}
