// A consumer that is a library itself, and cleans up in the destructor of a static object.

namespace {

struct CleanUp {
    void (*function)(void*) = nullptr;
    void* argument = nullptr;

    ~CleanUp() { function(argument); }
} cleanUp;

} // namespace

extern "C" __attribute__((visibility("default"))) void setCleanUp(void (*function)(void*), void* argument) {
    cleanUp.function = function;
    cleanUp.argument = argument;
}
