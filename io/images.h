// io/images.h: image files written from the RGB buffer `pixels` (SGI RGB, TIFF, JPEG, PNG, PPM
// rows) and SGI images read for textures. Buffers hold rows from the bottom of the image
// upwards, as GL reads them back; every writer turns the image upright in its file.
#pragma once

#include <cstddef>
#include <cstdio>

// The RGB image being written: 3 bytes a pixel, no padding. Allocated by the snapshot or the
// renderer, released by the writers (release_pixels).
extern unsigned char *pixels;
void release_pixels(void);

// Format codes of the renderers: TIFF compressions as libtiff numbers them, PPM, else JPEG.
#define IMAGE_FORMAT_RGB           0
#define IMAGE_FORMAT_TIFF          1
#define IMAGE_FORMAT_TIFF_LZW      5
#define IMAGE_FORMAT_TIFF_PACKBITS 32773
#define IMAGE_DESCRIPTION          "orvalis"

// Bytes of a width x height RGB image into *bytes; 0 when a side is not positive, the count
// overflows, or it is more than the machine's memory.
int image_bytes(long width, long height, size_t *bytes);

// Every writer writes a temporary file beside the target and renames it over the target only
// when all of it was written: a failed write leaves the old file as it was. Failures show in
// the info box as "Can't open NAME: REASON\n" or "Can't write NAME: REASON\n"; each writer
// returns 1 on success.
// SGI RGB, verbatim, of `pixels` (keeps `pixels`).
int writergb(const char *filename, const char *description, int width, int height);
// writergb, then releases `pixels` and redraws the log.
int writergb_rle(const char *filename, const char *description, int width, int height);
// TIFF (big-endian, one row a strip) with libtiff's compression code; releases `pixels`.
int writetiff(const char *filename, const char *description, int width, int height,
              int compression);
// Baseline JPEG of the given quality; releases `pixels`.
int writejpeg(const char *filename, int width, int height, int compression);
// PNG (8-bit RGB) of the bottom-first rows `rgb`, written into a new file beside `filename`
// that replaces it only once every byte is written and the file closed: 1, or 0 with the
// file's name and the reason in the info box, the old file untouched.
int write_png(const char *filename, const unsigned char *rgb, int width, int height);
// write_png of `pixels`, then releases them and redraws the log: 1 when written.
int writepng(const char *filename, int width, int height);
// Whether a file name ends in ".png" (any case).
int png_file_name(const char *filename);

// PPM streamed by rows: the header, then the bands, then ppm_end. Null after the info-box
// message when the file does not open.
FILE *ppm_begin(const char *filename, int width, int height);
// Closes the PPM stream and puts the file in place when `ok` and every write succeeded: 1, or
// 0 after the info-box message.
int ppm_end(FILE *fp, int ok);
// A band of `rows` rows of width*3 bytes, bottom row first, written top row first: 1, or 0
// when a write fails.
int ppm_write_band(FILE *fp, const unsigned char *band, int width, int rows);

// ---- SGI images (textures) ----
struct ImageRec {
    unsigned short imagic, type, dim, xsize, ysize, zsize;
    unsigned int min, max, wasteBytes;
    char name[80];
    unsigned long colorMap;
    FILE *file;
    unsigned char *tmp, *tmpR, *tmpG, *tmpB;
    unsigned long rleEnd;
    unsigned int *rowStart;
    int *rowSize;
    long file_size;
};

// Opens an SGI image and reads its header and run-length tables: null, with a message on the
// error stream, when the file does not open, is too short, has sizes it cannot hold, or
// memory runs out.
ImageRec *ImageOpen(const char *fileName);
// Row y of channel z into buf (xsize bytes): 1, or 0 when the row is missing or corrupt.
int ImageGetRow(ImageRec *image, unsigned char *buf, int y, int z);
void ImageClose(ImageRec *image);
// The image as RGBA (3 or 4 channels) or luminance-alpha (1 or 2 channels) bytes, rows bottom
// first; null when it cannot be read. The caller releases the result with mem_free.
unsigned char *read_sgi_add_alpha(const char *name, int *width, int *height, int *components);
// Row converters: n pixels of separate channel rows into interleaved RGBA or LA.
void rgbatorgba(const unsigned char *r, const unsigned char *g, const unsigned char *b,
                const unsigned char *a, unsigned char *out, int n);
void rgbtorgba(const unsigned char *r, const unsigned char *g, const unsigned char *b,
               unsigned char *out, int n);
void latola(const unsigned char *b, const unsigned char *a, unsigned char *out, int n);
void bwtola(const unsigned char *b, unsigned char *out, int n);
