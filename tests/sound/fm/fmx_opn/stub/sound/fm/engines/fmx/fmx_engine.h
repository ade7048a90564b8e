// Temporary stand-in for the engine header while it is not in the tree.
#pragma once
#include <cstdint>
namespace fmx {
enum : uint32_t { ACCESS_IO = 0, ACCESS_ADPCM_A = 1, ACCESS_ADPCM_B = 2 };
class fmx_engine_callbacks;
class fmx_interface {
public:
    virtual ~fmx_interface() = default;
    virtual void SyncModeWrite(uint8_t) {}
    virtual void SyncCheckInterrupts() {}
    virtual void SetTimer(uint32_t, int32_t) {}
    virtual void OnWriteBusy(uint32_t) {}
    virtual bool IsBusy() { return false; }
    virtual void UpdateIrq(bool) {}
    virtual uint8_t ExternalRead(uint32_t, uint32_t) { return 0; }
    virtual void ExternalWrite(uint32_t, uint32_t, uint8_t) {}
    fmx_engine_callbacks* m_engine = nullptr;
};
}
