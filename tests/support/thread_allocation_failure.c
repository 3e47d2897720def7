// Preloaded into a run (LD_PRELOAD), makes the first small allocation of one thread other than the
// main one fail, as it would with memory used up just as that thread starts. PHOTOCAP_FAILING_THREAD
// says which: the Nth thread to allocate at all, counting from 1; 0 or unset, every one of them.
#define _GNU_SOURCE
#include <errno.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);

static __thread int allocatedBefore __attribute__((tls_model("initial-exec")));
static atomic_int threadsAllocating;

static int failingThread(void) {
    const char* chosen = getenv("PHOTOCAP_FAILING_THREAD");
    return chosen ? atoi(chosen) : 0;
}

void* malloc(size_t size) {
    if (!allocatedBefore && size <= 4096 && syscall(SYS_gettid) != getpid()) {
        allocatedBefore = 1;
        const int order = atomic_fetch_add(&threadsAllocating, 1) + 1;
        const int chosen = failingThread();
        if (chosen == 0 || chosen == order) {
            errno = ENOMEM;
            return NULL;
        }
    }
    return __libc_malloc(size);
}
