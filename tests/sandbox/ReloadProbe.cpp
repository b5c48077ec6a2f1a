// A plain library for the reloader's test: nothing keeps it loaded but the
// handle that opened it. Its initialiser counts the loads of this image.
#if defined(_WIN32)
#define VEK_PROBE_API __declspec(dllexport)
#else
#define VEK_PROBE_API __attribute__((visibility("default")))
#endif

extern "C" VEK_PROBE_API int VEKReloadProbeLoads;
int VEKReloadProbeLoads = 0;

namespace {
struct CountLoad {
  CountLoad() { ++VEKReloadProbeLoads; }
};
const CountLoad countLoad;
}  // namespace
