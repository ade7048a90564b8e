// A host interface for the fmx units and chips: memory per access class, a
// log of the I/O port writes and of the busy calls.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "sound/fm/engines/fmx/fmx_types.h"

namespace fmx_test {

// Access classes: 0 I/O ports, 1 ADPCM-A memory, 2 ADPCM-B memory.
constexpr uint32_t kIo = 0;
constexpr uint32_t kAdpcmA = 1;

class FakeHost : public fmx::fmx_interface {
public:
    std::vector<uint8_t> adpcm_a;
    std::vector<uint8_t> adpcm_b;
    uint8_t io_in[2] {};
    std::vector<std::pair<uint32_t, uint8_t>> io_writes;
    std::vector<uint32_t> busy; // clocks of each OnWriteBusy call

    std::vector<bool> irq; // each change of the interrupt line

    void OnWriteBusy(uint32_t clocks) override { busy.push_back(clocks); }
    void UpdateIrq(bool asserted) override { irq.push_back(asserted); }

    uint8_t ExternalRead(uint32_t type, uint32_t address) override
    {
        if (type == kIo)
            return io_in[address & 1];
        auto& mem = type == kAdpcmA ? adpcm_a : adpcm_b;
        return address < mem.size() ? mem[address] : 0;
    }

    void ExternalWrite(uint32_t type, uint32_t address, uint8_t data) override
    {
        if (type == kIo) {
            io_writes.emplace_back(address, data);
            return;
        }
        auto& mem = type == kAdpcmA ? adpcm_a : adpcm_b;
        if (address < mem.size())
            mem[address] = data;
    }
};

} // namespace fmx_test
