// A command library of another interface version: loaders must refuse it.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t Version() { return 20140607; }
extern "C" __attribute__((visibility("default"))) int32_t MirlVersion() { return 20211231; }
extern "C" __attribute__((visibility("default"))) int32_t InitializeServer(void**) { return 0; }
extern "C" __attribute__((visibility("default"))) int32_t InitializeClient(void**) { return 0; }
