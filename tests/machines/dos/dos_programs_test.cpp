// The DOS on the PC-98 host running programs assembled from programs/*.s:
// the command loop, the loader, device drivers, the shell's own commands,
// INT 21h 4Bh, and a resident program answering the player's requests
// through the sound task.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "machines/cpu286/i286.h"
#include "machines/dos/cpchdos.h"
#include "platform/message_box.h"
#include "tests/support/fresh_sound_task.h"
#include "titles/driver_config.h"

namespace {

constexpr uint32_t kProbe = 0x0600;  // where the programs record what they saw
constexpr uint32_t kBytesPort = 0x00F1, kCallsPort = 0x00F2;
constexpr uint16_t kFunctionVector = 0x7F;

// A file that cannot be opened gives an empty vector, not an error, which is why the fixture's
// SetUp checks one program first.
std::vector<uint8_t> program(const std::string& name) {
  std::ifstream in(std::string(DOS_PROGRAMS_DIR) + "/" + name + ".bin", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

template <size_t N>
std::string bin(const char (&s)[N]) {
  return std::string(s, N - 1);
}

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A DOS player in miniature, as the DOS drivers will be: the title's items
// go into the DOS, the request hook takes the DOS form, every other hook
// goes to the DOS layer. Ports 0F1h and 0F2h are recorded.
class TestDos : public ssSoundDriver, public CPCHDos {
 public:
  // The type decides how the rest is read: "device" and "shell" take text as a command line,
  // "conin" takes it as the console input itself, and for a file it is the path of data. The
  // offset becomes the file's preset number.
  struct Item {
    std::string type, text;
    std::vector<uint8_t> data;
    uint32_t offset = 0;
  };

  explicit TestDos(std::vector<Item> items, int32_t dos_memory = 40960)
      : items_(std::move(items)), dos_memory_(dos_memory) {
    // The CPU callbacks are plain functions without a context argument, so they reach the machine
    // through this static pointer. The machine built last receives them.
    instance_ = this;
  }
  ~TestDos() override {
    // When a test assigns a second Boot to the same pointer, the new machine is built before the
    // old one is destroyed. Clearing the pointer without this check would cut off the new one.
    if (instance_ == this) instance_ = nullptr;
  }

  bool Open(ssIfDriverConfig* config) override {
    LoadOptions(config);
    // Set before InitDos and the first Run, so that messages from the boot are caught too; tests
    // print the trace when a program does not finish.
    Dos().SetTraceSink([this](const char* t) { trace += t; });
    InitDos(0, 128, dos_memory_);
    ports_.SetFunctionVector(kFunctionVector);
    // A request before the program hooks its vector returns at once.
    Write8(0xFFFFC, 0xCF);
    // The vector's offset goes to 7Fh * 4 = 1FCh and its segment to 1FEh. FFFFh:000Ch is the
    // linear address FFFFCh, where the CFh just written is an IRET.
    Write16(kFunctionVector * 4, 0x000C);
    Write16(kFunctionVector * 4 + 2, 0xFFFF);
    // Files and command lines must be in place before the first Run, which may already start
    // working through them.
    for (const Item& item : items_) AddItem(item);
    OpenPresetFiles();
    const I286HostCallbacks callbacks{read8, read16, write8, write16, in8, nullptr, out8, nullptr, hook};
    i286_set_host_callbacks(&callbacks);
    Run(0);
    return true;
  }
  void Update(double seconds, double) override {
    auto guard = LockGuard();
    Run(seconds);
  }
  void OnTimer(int id) override {
    auto guard = LockGuard();
    PCH::OnTimer(id);
  }
  bool Play(int code) override {
    auto guard = LockGuard();
    // This queues the request and returns; the resident program sees it when the machine next
    // runs, so a caller must render before looking for an effect.
    ports_.QueueDosPlay(*this, code);
    return true;
  }
  bool Stop() override {
    auto guard = LockGuard();
    ports_.QueueStop(*this);
    return true;
  }

  // Runs until the command loop idles or the machine halts (at most a second).
  void RunCommands() {
    // Reaching the limit is not reported, so a test that depends on the programs having finished
    // checks Idle() itself.
    for (int i = 0; i < 1000 && !Idle() && !Halted(); ++i) Run(0.001);
  }
  // The mask accepts the four bytes from offset 14h to 17h, since the CPU may be stopped at any
  // instruction of the idle loop. Halted() does the same for 10h to 13h.
  bool Idle() const { return i286_state.cs == DosLayer::kStubSegment && (i286_state.ip & 0xFFFC) == 0x0014; }
  bool Halted() const { return i286_state.cs == DosLayer::kStubSegment && (i286_state.ip & 0xFFFC) == 0x0010; }
  uint16_t Probe(uint32_t offset) const { return Read16(kProbe + offset); }
  std::string Memory(uint32_t address, uint32_t n) const {
    std::string s(n, '\0');
    ReadBlock(address, reinterpret_cast<uint8_t*>(s.data()), n);
    return s;
  }

  std::string trace;
  std::string port_bytes;
  int calls = 0;

 private:
  void AddItem(const Item& item) {
    if (item.type == "device") return DeviceList().Add(item.text.c_str());
    if (item.type == "shell") return ShellList().Add(item.text.c_str());
    CPCHDosPath path;
    // Console input becomes a file named $$CON on drive 0, apart from the drives a program can
    // name. Several may share that name, because a play code selects them by preset.
    path.Assign(item.type == "conin" ? 0 : 1, item.type == "conin" ? "$$CON" : item.text.c_str());
    CPCHDosFile* file = FileSystem().CreateFile(path);
    file->preset = item.offset;
    // The two branches differ in kind, so the result is a temporary copy in both cases; binding it
    // to a const reference keeps it alive to the end of the function.
    const std::vector<uint8_t>& data = item.type == "conin" ? bytes(item.text) : item.data;
    if (uint8_t* p = file->BeginWrite(0, static_cast<uint32_t>(data.size()))) std::copy(data.begin(), data.end(), p);
    // Closes the write begun above. Until then the file counts as locked, and a program's read
    // would return 0 bytes.
    file->EndWrite();
  }

  static uint8_t read8(uint32_t a) { return instance_->Read8(a); }
  static uint16_t read16(uint32_t a) { return instance_->Read16(a); }
  static void write8(uint32_t a, uint8_t v) { instance_->Write8(a, v); }
  static void write16(uint32_t a, uint16_t v) { instance_->Write16(a, v); }
  static uint8_t in8(uint32_t port) { return instance_->ReadPort(port); }
  static void out8(uint32_t port, uint8_t v) {
    // The two test ports are taken out here and never reach the machine; other ports keep their
    // normal behaviour.
    if (port == kBytesPort) instance_->port_bytes.push_back(static_cast<char>(v));
    else if (port == kCallsPort) ++instance_->calls;
    else instance_->WritePort(port, v);
  }
  static uint32_t hook(uint32_t address) {
    TestDos& d = *instance_;
    // Requests must be caught before OnBiosHook, because they need both the port protocol and the
    // DOS's state.
    if (address == HostPortProtocol::kRequestHook) return d.ports_.OnDosRequestHook(d, d.Dos(), address);
    return d.OnBiosHook(address);
  }

  static TestDos* instance_;
  std::vector<Item> items_;
  int32_t dos_memory_;
  HostPortProtocol ports_;
};
TestDos* TestDos::instance_ = nullptr;

using Items = std::vector<TestDos::Item>;

TestDos::Item file(const char* name, std::vector<uint8_t> data, uint32_t offset = 0) {
  return {"file", name, std::move(data), offset};
}
TestDos::Item line(const char* type, const std::string& text) { return {type, text, {}, 0}; }

class DosPrograms : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(program("probe").empty()) << "the assembled test programs are missing"; }
  // Boots and runs the lines to their end. The options in config_ are read in Open, so a test has
  // to set them before this call.
  std::unique_ptr<TestDos> Boot(Items items, int32_t dos_memory = 40960) {
    auto dos = std::make_unique<TestDos>(std::move(items), dos_memory);
    EXPECT_TRUE(dos->Open(&config_));
    dos->RunCommands();
    return dos;
  }
  ssDriverConfig config_;
};

TEST_F(DosPrograms, NoLinesCreatesTheShellAndIdles) {
  auto dos = Boot({});
  EXPECT_TRUE(dos->Idle());
  const uint32_t shell = 0x0565;  // the first block: the shell's PSP
  // Read as a little-endian word, 20CDh is the bytes CDh 20h: the INT 20h that starts a PSP.
  EXPECT_EQ(dos->Read16(shell * 16), 0x20CD);
  EXPECT_EQ(dos->Read16((shell - 1) * 16 + 1), shell);  // owns itself
  EXPECT_EQ(dos->Dos().ShellEnvironment(), dos->Read16(shell * 16 + 0x2C));
  EXPECT_EQ(dos->Memory(dos->Dos().ShellEnvironment() * 16, 24), bin("COMSPEC=A:\\COMMAND.COM\0\0"));
  EXPECT_EQ(dos->Read16(0x2E * 4 + 2), shell);  // INT 2Eh through the shell's far jump
  EXPECT_EQ(dos->Dos().Process().Depth(), 0u);
}

TEST_F(DosPrograms, ComProgramsLoadRunAndEnd) {
  std::vector<uint8_t> huge = program("probe");
  const size_t code = huge.size();
  // Longer than a segment can hold after the PSP. The AAh filling makes any byte loaded too far
  // easy to tell from cleared memory.
  huge.resize(0x10100, 0xAA);
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    std::string tail;
    uint16_t loaded;
    uint8_t tail_length;
    uint16_t return_code;
  } const cases[] = {
      {"plain, RET through INT 20h", program("probe"), "", static_cast<uint16_t>(code), 0, 0x0000},
      {"over FF00h bytes", huge, "", 0xFF00, 0, 0x0000},
      // The longest line, 127 bytes: its tail of 126 fills the PSP's tail.
      {"tail of 126 bytes", program("probe"), " " + std::string(125, 'T'), static_cast<uint16_t>(code), 0x7E, 0x0007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dos = Boot({file("P.COM", c.image), line("shell", "p" + c.tail)});
    ASSERT_TRUE(dos->Idle()) << dos->trace;
    EXPECT_EQ(dos->Probe(0x08), 1);
    // A COM image starts at offset 100h, so at most 10000h - 100h = FF00h bytes fit in its
    // segment; CX holds what was loaded.
    EXPECT_EQ(dos->Probe(0x00), c.loaded);  // CX
    EXPECT_EQ(dos->Probe(0x04), 0xFFFE);    // SP
    // A plain RET pops this 0 and jumps to offset 0 of the PSP, where INT 20h ends the program.
    EXPECT_EQ(dos->Probe(0x0E), 0x0000);    // the word a RET takes
    EXPECT_EQ(dos->Probe(0x06), c.tail_length);
    EXPECT_EQ(dos->Dos().LastReturnCode(), c.return_code);
    const uint32_t psp = dos->Probe(0x02);
    EXPECT_EQ(dos->Probe(0x0A), 0xA000);  // the largest block: up to the arena's end
    EXPECT_EQ(dos->Read8((psp - 1) * 16), 'Z') << "freed at the end";
    if (c.loaded == 0xFF00) {
      // This is the first byte past the segment. The image has AAh at the matching place, so 00h
      // shows the load stopped at FF00h bytes.
      EXPECT_EQ(dos->Read8(psp * 16 + 0x10000), 0x00);
    }
    if (c.tail_length == 0x7E) {
      EXPECT_EQ(dos->Memory(psp * 16 + 0x81, 0x7E), c.tail.substr(0, 0x7E));
      // The tail runs from 81h for 7Eh bytes, up to FEh, which leaves exactly FFh for the carriage
      // return.
      EXPECT_EQ(dos->Read8(psp * 16 + 0xFF), 0x0D);
    }
  }
}

TEST_F(DosPrograms, ComNeedsAFreeBlockOf1000hParagraphs) {
  // The shell takes 213h paragraphs with their MCBs and the program's
  // environment 4: a free block of 1000h needs the arena to end at
  // 564h + 213h + 4 + 1001h, and one paragraph less is not enough.
  const int32_t enough = 0x0564 + 0x0213 + 0x0004 + 0x1001;
  auto dos = Boot({file("PROBE.COM", program("probe")), line("shell", "PROBE")}, enough - 1);
  EXPECT_NE(dos->trace.find("externalCommand Error: 8\n"), std::string::npos);
  // The probe sets this word when it runs, so 0 shows that the refused program was never started.
  EXPECT_EQ(dos->Probe(0x08), 0);
  dos = Boot({file("PROBE.COM", program("probe")), line("shell", "PROBE")}, enough);
  EXPECT_EQ(dos->Probe(0x08), 1) << dos->trace;
}

// Builds an EXE with a 32-byte header in front of body. The page and relocation counts are free
// parameters, so a test can claim more than the file holds.
std::vector<uint8_t> exe(const std::vector<uint8_t>& body, uint16_t pages, uint16_t relocations) {
  std::vector<uint8_t> f(32, 0);
  auto put = [&f](size_t at, uint16_t v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  f[0] = 'M';
  f[1] = 'Z';
  put(0x02, static_cast<uint16_t>((32 + body.size()) % 512));
  put(0x04, pages);
  put(0x06, relocations);
  put(0x08, 2);       // header paragraphs
  put(0x0A, 0x10);    // minimum extra
  put(0x0C, 0x20);    // maximum extra
  put(0x0E, 0x10);    // SS
  put(0x10, 0x0100);  // SP
  put(0x14, 0x0020);  // IP
  put(0x16, 0x0000);  // CS
  // An entry is 4 bytes, so the one at 1Ch ends with the header at 20h. A second would be read
  // from the body. The entry's segment word stays 0 from the initial fill.
  put(0x18, 0x001C);  // relocation table: room for one entry
  put(0x1C, 0x0021);  // the MOV AX immediate
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

TEST_F(DosPrograms, ExeRunsAtItsHeaderEntryWithItsSegmentsFixedUp) {
  // Ten pages claimed, far fewer bytes there; a count of three where the
  // header holds one entry.
  const std::vector<uint8_t> image = exe(program("exe_body"), 10, 3);
  auto dos = Boot({file("GAME.EXE", image), line("shell", "GAME")});
  ASSERT_TRUE(dos->Idle()) << dos->trace;
  // The PSP takes 100h bytes, or 16 paragraphs, and the load image follows it. Segment values in
  // the header count from there: SS 10h becomes load + 10h.
  const uint16_t psp = dos->Probe(0x18), load = psp + 16;
  EXPECT_EQ(dos->Probe(0x10), load);  // relocated
  EXPECT_EQ(dos->Probe(0x12), load);  // CS
  EXPECT_EQ(dos->Probe(0x14), load + 0x10);
  EXPECT_EQ(dos->Probe(0x16), 0x0100);
  // The ten claimed pages would be 5120 bytes; the count must be the file's real size, header
  // included.
  EXPECT_EQ(dos->Probe(0x1A), image.size());
  EXPECT_EQ(dos->Probe(0x1C), 0x1111) << "an entry past the header was applied";
}

TEST_F(DosPrograms, DeviceDriversStayOrGo) {
  struct Case {
    const char* name;
    uint16_t break_offset, status;
    bool resident;
  } const cases[] = {
      {"keeps 4 paragraphs", 0x0040, 0x0100, true},
      {"break at its own segment", 0x0000, 0x0100, false},
      {"reports an error", 0x0040, 0x8103, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The test patches the driver's own data: the words at 0Ah and 0Ch are the break offset and
    // the status it will report. A break of 40h is 64 bytes, or 4 paragraphs. In the third case
    // the error bit, 8000h, must override that break.
    std::vector<uint8_t> driver = program("device");
    driver[0x0A] = static_cast<uint8_t>(c.break_offset);
    driver[0x0B] = static_cast<uint8_t>(c.break_offset >> 8);
    driver[0x0C] = static_cast<uint8_t>(c.status);
    driver[0x0D] = static_cast<uint8_t>(c.status >> 8);
    auto dos = Boot({file("DEVICE.SYS", driver), line("device", "DEVICE.SYS /X")});
    ASSERT_TRUE(dos->Idle()) << dos->trace;
    // The device took the first block; the shell comes after what it kept.
    const uint32_t mcb = 0x0564;
    if (c.resident) {
      EXPECT_EQ(dos->Read8(mcb * 16), 'M');
      EXPECT_EQ(dos->Read16(mcb * 16 + 3), 4);
      EXPECT_EQ(dos->Memory(mcb * 16 + 8, 8), "DEVICE  ");
    }
    // A resident driver moves the shell up by its 4 paragraphs and one MCB: 564h + 1 + 4 + 1 =
    // 56Ah. Otherwise its memory is given back and the shell starts at 565h.
    const uint32_t shell = c.resident ? mcb + 1 + 4 + 1 : mcb + 1;
    EXPECT_EQ(dos->Read16(shell * 16), 0x20CD);
    EXPECT_EQ(dos->Read16((shell - 1) * 16 + 1), shell);
    // The driver sees its name ended by a 0, then the untouched tail with CR, LF and a final 0.
    const std::string arguments = bin("DEVICE.SYS\0 /X\r\n\0");
    EXPECT_EQ(dos->Memory(0x05058, static_cast<uint32_t>(arguments.size())), arguments);
    EXPECT_EQ(dos->Read8(0x05040), 0x18);
  }
}

TEST_F(DosPrograms, ShellSetAndCdReachTheProgram) {
  auto dos = Boot({file("SUB\\PROBE.COM", program("probe")), line("shell", "SET A=1"), line("shell", "SET B=2"),
                   line("shell", "set a=3"), line("shell", "SET B="), line("shell", "CD SUB"), line("shell", "PROBE")});
  ASSERT_TRUE(dos->Idle()) << dos->trace;
  ASSERT_EQ(dos->Probe(0x08), 1);
  const std::string strings = bin("COMSPEC=A:\\COMMAND.COM\0a=3\0\0");
  // After the strings come a count word of 1 and the program's full path. The literal is split
  // because the A of "A:" is a hex digit and would otherwise be read as part of the \x00 escape.
  const std::string program_block = strings + bin("\x01\x00" "A:\\SUB\\PROBE.COM\0");
  EXPECT_EQ(dos->Memory(dos->Probe(0x0C) * 16, static_cast<uint32_t>(program_block.size())), program_block);
  EXPECT_EQ(dos->Memory(dos->Dos().ShellEnvironment() * 16, static_cast<uint32_t>(strings.size())), strings);
}

TEST_F(DosPrograms, ExecResumesTheCallerWhenTheChildEnds) {
  for (const int v30 : {0, 1}) {
    SCOPED_TRACE(v30 ? "V30" : "80286");
    config_.SetOption("v30", v30);
    auto dos = Boot({file("PARENT.COM", program("exec_parent")), file("CHILD.COM", program("probe")),
                     line("shell", "PARENT")});
    ASSERT_TRUE(dos->Idle()) << dos->trace;
    // Confirms that the option took effect; without this both rounds could pass on the same CPU.
    EXPECT_EQ(dos->UsesV30(), v30 != 0);
    EXPECT_EQ(dos->Probe(0x08), 1);                 // the child ran
    EXPECT_EQ(dos->Probe(0x06), 3);                 // with the tail " HI"
    EXPECT_EQ(dos->Probe(0x32), 0xBEEF);            // and the parent went on
    EXPECT_EQ(dos->Probe(0x30), 0);                 // CF clear
    EXPECT_EQ(dos->Probe(0x34), 0x0007);            // the child's exit code
    EXPECT_EQ(dos->Probe(0x36), dos->Probe(0x38));  // its own PSP current again
    // The parent's own end replaces the child's 7, which the parent had already fetched.
    EXPECT_EQ(dos->Dos().LastReturnCode(), 0);
    EXPECT_EQ(dos->Dos().Process().Depth(), 0u);
  }
}

// ---- Through the sound task ------------------------------------------------------------

class DosResident : public mirl_test::FreshSoundTask {
 protected:
  TestDos* Start(Items items) {
    TestDos* made = nullptr;
    // The factory runs within this call, so made is set when Start returns. The driver is handed
    // to the sound task, and the tests never delete it.
    ssSoundTask::GetInstance().ChangeDriver(
        [&]() -> ssSoundDriver* {
          made = new TestDos(std::move(items));
          return made;
        },
        &config_);
    return made;
  }
  void Render(double seconds) {
    ssSoundTask& task = ssSoundTask::GetInstance();
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    const double rate = task.GetSettings().effective_sampling_rate();
    const auto frames = static_cast<unsigned>(seconds * rate);
    // Renders in blocks of at most 512 frames, the last one shorter: 4800 frames make nine full
    // blocks and one of 192. The caller must not hold the driver's lock, since Update takes it.
    for (unsigned done = 0; done < frames; done += 512) task.Generate(std::min(512u, frames - done));
  }
  ssDriverConfig config_;
};

TEST_F(DosResident, SelectRequestsChooseStandardInput) {
  TestDos* dos = Start({file("RESIDENT.COM", program("resident")), line("shell", "RESIDENT"),
                        {"conin", "first", {}, 1}, {"conin", "second", {}, 2}});
  ASSERT_NE(dos, nullptr);
  Render(0.1);
  {
    auto guard = dos->LockGuard();
    ASSERT_TRUE(dos->Idle()) << dos->trace;
    // The high byte, 3, is DOS's code for a program that ended but stayed resident; the low byte
    // is its exit code, 0.
    EXPECT_EQ(dos->Dos().LastReturnCode(), 0x0300);  // kept resident
    // The shell's PSP and environment, the program's environment, then the program.
    EXPECT_EQ(dos->Read16(kFunctionVector * 4 + 2), 0x077C);
    // The program's MCB sits at 564h + 213h + 4 = 77Bh, right below its PSP at 77Ch, and its size
    // word is at offset 3.
    EXPECT_EQ(dos->Read16(0x077B * 16 + 3), 0x20);  // what it kept
  }
  const struct {
    int code;
    // Expected texts accumulate, as port_bytes is never cleared. Code 3 has no console file, so
    // the program is called but reads nothing new.
    std::string heard;
  } steps[] = {{1, "first"}, {2, "firstsecond"}, {3, "firstsecond"}};
  int calls = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.code);
    dos->Play(step.code);
    Render(0.05);
    // Held for the checks and released at the end of the round, before the next Play takes the
    // lock itself.
    auto guard = dos->LockGuard();
    EXPECT_EQ(dos->port_bytes, step.heard);
    EXPECT_EQ(dos->calls, ++calls) << "the program's interrupt was raised";
  }
  dos->Stop();
  Render(0.05);
  auto guard = dos->LockGuard();
  EXPECT_EQ(dos->calls, calls + 1);
  EXPECT_EQ(dos->port_bytes, "firstsecond");
}

TEST_F(DosResident, AnUnprovidedCallHaltsTheMachineButNotTheSoundThread) {
  // This thread plays the window's: boxes from the sound thread queue here.
  std::vector<std::function<void()>> posted;
  std::mutex posted_mutex;
  std::vector<std::string> shown;
  // Message boxes are off by default in the tests' settings here, so they are turned on for this
  // test and off again at its end.
  plat::set_headless(false);
  plat::set_message_box_presenter(
      [&](const std::string& text, const std::string& caption, plat::MessageKind) { shown.push_back(caption + ": " + text); });
  plat::set_message_box_thread([&](std::function<void()> fn) {
    std::lock_guard lock(posted_mutex);
    posted.push_back(std::move(fn));
  });
  TestDos* dos = Start({file("UNKNOWN.COM", program("unknown_call")), line("shell", "UNKNOWN")});
  ASSERT_NE(dos, nullptr);
  // Rendering needs a second thread, because a box raised on the box thread itself would not go
  // through the queue. If the sound thread waited for an answer, the join would never return.
  std::thread sound([&] { Render(0.2); });
  sound.join();  // it rendered on with the box still unseen
  {
    auto guard = dos->LockGuard();
    EXPECT_TRUE(dos->Halted());
    EXPECT_EQ(dos->Read16(0x0640), 0) << "the program went on after the halt";
  }
  EXPECT_TRUE(shown.empty());
  std::vector<std::function<void()>> now;
  {
    std::lock_guard lock(posted_mutex);
    // The queue is emptied under the lock, but the functions run after it is released, so one that
    // posts again would not block on the mutex.
    now.swap(posted);
  }
  for (auto& fn : now) fn();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "pc98dos: DOS call halt (function: 4500)");
  // The handlers hold references to this test's local variables, so they are removed before those
  // go out of scope.
  plat::release_message_box_thread();
  plat::set_message_box_presenter(nullptr);
  plat::set_headless(true);
}

}  // namespace
