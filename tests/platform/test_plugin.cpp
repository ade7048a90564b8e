// A tiny shared library that the library loader tests open by name.
extern "C" __attribute__((visibility("default"))) int Version() { return 20140608; }
