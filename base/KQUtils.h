#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Integer codecs: each works at `buf` (no alignment needed) and returns the pointer just past
// the bytes it handled.
char* kq_int16tobuf(char* buf, int value);
char* kq_int32tobuf(char* buf, int value);
char* kq_uint64tobuf(char* buf, uint64_t value);
const char* kq_buftoint32(const char* buf, int* value);
const char* kq_buftouint64(const char* buf, uint64_t* value);
char* kq_int32tobuf_le(char* buf, int value);
const char* kq_buftoint32_le(const char* buf, int* value);
char* kq_float32tobuf(char* buf, float value);
const char* kq_buftofloat32(const char* buf, float* value);

// Copies the first segment of `src` (pieces between `sep`) of at most `max` characters, or
// else the last segment cut to `max`; `dst` holds max + 1 bytes. Returns the chosen segment's
// full length. With sep NUL: a bounded copy returning strlen(src).
uint64_t kq_strncpy(char* dst, const char* src, uint64_t max, char sep);
// As kq_strncpy, appending behind the first min(strlen(dst), max) characters of `dst`.
uint64_t kq_strncat(char* dst, const char* src, uint64_t max, char sep);
// Copies at most `max` characters and cuts the copy at its first `sep`; `dst` holds max + 1
// bytes. Returns the characters kept.
int kq_copyfirststring(char* dst, const char* src, int max, char sep);
// vsnprintf that always terminates at maxlen - 1; maxlen is at least 1.
int kq_snprintf(char* s, int maxlen, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Percent-encoding into `dst` of size + 1 bytes; characters that do not fit completely are
// left out. Returns the length of the complete encoding.
uint64_t kq_urlencode(char* dst, const char* src, uint64_t size);

// Milliseconds of the monotonic clock.
uint64_t kq_ticks();

FILE* kq_fopen(const char* path, const char* mode);
int kq_remove(const char* path);
// One directory with exactly `mode` (the creation mask is 0 meanwhile); parents are not made.
bool kq_mkdir(const char* path, int mode);
bool kq_exists(const std::string& path);
bool kq_setFileAttributes(const std::string& path, int mode);
bool kq_isfile(const std::string& path);
// Writes the bytes to a new file beside `path` with `mode` and renames it over `path`, so that a
// failed or interrupted write leaves the old file whole. False, nothing replaced, on any failure.
bool kq_replacefile(const std::string& path, const void* bytes, size_t length, int mode);
bool kq_setdirectory(const char* path);
bool kq_getdirectory(char* buf, uint64_t size);
// All bits set when the file cannot be opened.
uint64_t kq_filesize(const char* path);
// False when a buffer of `size` bytes is larger than the machine's memory, so that a size read
// from outside is refused before anything is allocated for it.
bool kq_fitsinmemory(uint64_t size);
// Bytes of the machine's memory; all bits set when the system does not say.
uint64_t kq_memorysize();
// Copies in blocks of 1024 bytes, reporting the fraction read after each block; true when
// every byte of the source was read.
bool kq_copyfile(const char* destination, const char* source, void (*progress)(double));

// The one record of the directory scan: one scan at a time per process.
struct dirEntry
{
    int32_t type; // 1 directory, 2 symbolic link, 0 anything else
    char name[2049];
};

// The first entry, or null when an argument is null, the directory cannot be opened or is empty.
dirEntry* kq_startscan(const char* path, void** handle);
dirEntry* kq_scannext(void* handle);
int kq_endscan(void* handle);
// Replaces the symbolic link `path` (max + 1 bytes) by at most `max` characters of its target;
// false when it is no link or the target does not exist.
bool kq_resolvelink(char* path, int max);
