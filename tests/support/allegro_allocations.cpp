// Allegro's memory interface, wrapped to keep the live allocations by file.
#include "allegro_allocations.h"

#include <allegro5/allegro.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace harness {
namespace {

// Keeps a table from each live block's address to the source file that asked for it. The four
// wrappers do the real work with the C allocator and update the table through remember() and
// forget(), which lock the one mutex that the count also takes.
struct Live {
    std::mutex mutex;
    std::unordered_map<void*, const char*> files;
};

Live& live() {
    static Live* l = new Live;  // never destroyed: Allegro frees memory at exit
    return *l;
}

void remember(void* p, const char* file) {
    if (!p) return;
    std::lock_guard<std::mutex> lock(live().mutex);
    // Only the pointer to the file name is kept, so the name must outlive the block. Null becomes
    // an empty string because the count builds a std::string from it.
    live().files[p] = file ? file : "";
}

void forget(void* p) {
    if (!p) return;
    std::lock_guard<std::mutex> lock(live().mutex);
    live().files.erase(p);
}

void* counted_malloc(size_t n, int, const char* file, const char*) {
    void* p = std::malloc(n);
    remember(p, file);
    return p;
}

void counted_free(void* p, int, const char*, const char*) {
    forget(p);
    std::free(p);
}

void* counted_realloc(void* p, size_t n, int, const char* file, const char*) {
    // Forgotten before the block can be released: afterwards another thread could be given the
    // same address, and its new entry would be erased.
    forget(p);
    void* q = std::realloc(p, n);
    remember(q, file);
    return q;
}

void* counted_calloc(size_t count, size_t n, int, const char* file, const char*) {
    void* p = std::calloc(count, n);
    remember(p, file);
    return p;
}

ALLEGRO_MEMORY_INTERFACE counted = {counted_malloc, counted_free, counted_realloc, counted_calloc};

}  // namespace

void count_allegro_allocations() { al_set_memory_interface(&counted); }

std::size_t live_allegro_allocations(const std::string& file_part) {
    std::lock_guard<std::mutex> lock(live().mutex);
    std::size_t n = 0;
    for (const auto& [p, file] : live().files)
        if (std::string(file).find(file_part) != std::string::npos) ++n;
    return n;
}

}  // namespace harness
