#include "ocr/SerialOpenMp.h"

#include <dlfcn.h>

// The calls GCC emits for "#pragma omp parallel", "parallel for" (static
// schedule) and "parallel sections", for a team of one. The version nodes
// in serial-openmp.map match the ones the library asks libgomp for.
namespace {
// A region may open another inside one of its sections; each keeps its own.
thread_local unsigned sectionCount = 0;
thread_local unsigned nextSection = 0;
} // namespace

extern "C" {

void GOMP_parallel(void (*region)(void*), void* data, unsigned /*threads*/, unsigned /*flags*/) {
    region(data);
}

void GOMP_parallel_sections(void (*region)(void*), void* data, unsigned /*threads*/, unsigned count,
                            unsigned /*flags*/) {
    const unsigned outerCount = sectionCount, outerNext = nextSection;
    sectionCount = count;
    nextSection = 1;
    region(data);
    sectionCount = outerCount;
    nextSection = outerNext;
}

// Section numbers start at 1; 0 ends the region's loop.
unsigned GOMP_sections_next() {
    return nextSection <= sectionCount ? nextSection++ : 0;
}

void GOMP_sections_end_nowait() {}

int omp_get_num_threads() {
    return 1;
}

int omp_get_thread_num() {
    return 0;
}

} // extern "C"

namespace glyphon {

bool engineOpenMpRunsSerially() {
    struct Entry {
        const char* name;
        const char* version;
        void* ours;
    };
    const Entry entries[] = {
        {"GOMP_parallel", "GOMP_4.0", reinterpret_cast<void*>(&GOMP_parallel)},
        {"GOMP_parallel_sections", "GOMP_4.0", reinterpret_cast<void*>(&GOMP_parallel_sections)},
        {"GOMP_sections_next", "GOMP_1.0", reinterpret_cast<void*>(&GOMP_sections_next)},
        {"GOMP_sections_end_nowait", "GOMP_1.0",
         reinterpret_cast<void*>(&GOMP_sections_end_nowait)},
        {"omp_get_num_threads", "OMP_1.0", reinterpret_cast<void*>(&omp_get_num_threads)},
        {"omp_get_thread_num", "OMP_1.0", reinterpret_cast<void*>(&omp_get_thread_num)},
    };
    for (const Entry& e : entries)
        if (::dlvsym(RTLD_DEFAULT, e.name, e.version) != e.ours)
            return false;
    return true;
}

} // namespace glyphon
