// Stand-in for the application's native Norvex solver library: a real shared
// library that the simulated NorvexLibrary.Initialize loads and asks for its name.

#if defined(_WIN32)
#define NORVEX_EXPORT extern "C" __declspec(dllexport)
#else
#define NORVEX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

NORVEX_EXPORT const char* BrennicNativeLibraryName() {
    return "Brennic.Norvex";
}
