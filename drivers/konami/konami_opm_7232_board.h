// The frame of the Konami Z80 boards with a YM2151 and one 007232 over a
// 256 KB sample ROM (Crime Fighters, WEC Le Mans 24): both chips made with
// the board, the sample ROM, the loading of the program and the samples,
// and the chips' start after the map. Each board keeps its map, how a code
// reaches its program and where the 007232's bank bits come from.
//
// A board derives as `class Board : public ssKonamiOpm7232Board<Board>` and
// otherwise follows ssKonamiBoard's rules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "core/sound_task.h"
#include "drivers/konami/konami_board_base.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/k007232.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

template <class Board>
class ssKonamiOpm7232Board : public ssKonamiBoard<Board> {
 public:
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr uint32_t k007232Clock = 15600;
  static constexpr size_t kPcmSize = 0x40000;

  void OnTimer(int id) override { ssKonamiOpmTimer(opm_, id); }

  ss007232* Get007232() const { return k7232_; }
  ssYM2151* GetOpm() const { return opm_; }

 protected:
  ssKonamiOpm7232Board() : ssKonamiBoard<Board>(kCpuClock), pcm_(new uint8_t[kPcmSize]()) {
    opm_ = this->Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
    k7232_ = this->Own(new ss007232());
  }

  // The program into the image (an error without it when `code_required`)
  // and the samples; a missing sample file leaves the ROM clear.
  bool LoadCodeAndPcm(ssIfDriverConfig* config, bool code_required) {
    const ssBoardRegion regions[] = {
        {"code", this->image_, sizeof(this->image_), code_required},
        {"pcm", pcm_.get(), kPcmSize, false},
    };
    return ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient);
  }

  // After the map: the YM2151 at the "opm_mix" option (`opm_mix` without
  // it) with its output port on `port_write` when one is given, then the
  // 007232 over the samples (`volume_order` as its Init takes it) at
  // "pcm_mix" (`pcm_mix` without it).
  void StartChips(ssIfDriverConfig* config, int opm_mix, int pcm_mix, int volume_order,
                  ssYM2151::PortWriteFn port_write = nullptr) {
    ssSoundTask& task = ssSoundTask::GetInstance();
    const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);
    ssKonamiStartOpm(opm_, ssBoardOptionOr(config, "opm_mix", opm_mix), gain_fm);
    if (port_write) opm_->SetPortWriteHandler(port_write);
    k7232_->Init(k007232Clock, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize, volume_order);
    ssKonamiAddChip(k7232_, ssBoardOptionOr(config, "pcm_mix", pcm_mix));
  }

  ssYM2151* opm_ = nullptr;
  ss007232* k7232_ = nullptr;
  std::unique_ptr<uint8_t[]> pcm_;
};
