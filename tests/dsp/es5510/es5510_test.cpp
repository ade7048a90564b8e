// ES5510: host port, internal registers, program execution (pipeline order,
// delay memory, flags, multiplier) and the register view.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/kit/m68000/m68000.h"
#include "dsp/es5510/es5510.h"

namespace {

using namespace es5510;

constexpr uint8_t kNone = ES5510::kZero;  // constant 0; writes to it are ignored
// RAM control values, the last argument of word(). Values 0 and 1, used further down, are a delay
// memory read and write.
constexpr uint8_t kIoRead = 6;
constexpr uint8_t kIoWrite = 7;

// A word that only moves constant 0 around, adds 0 to the accumulator and
// reads I/O.
constexpr uint64_t kNop = word(kNone, kNone, kNone, kNone, MOV, 0, false, true, kIoRead);
// The same fields as kNop, so closing a pass with this word leaves the registers as they are and
// adds 0 to the accumulator. The tests that look at the accumulator after a pass depend on that.
constexpr uint64_t kEnd = word(kNone, kNone, kNone, kNone, END, 0, false, true, kIoRead);

std::unique_ptr<ES5510> MakeDsp() { return std::make_unique<ES5510>(); }

// Loads one instruction through the host port as the 68000 does.
void HostLoad(ES5510& dsp, uint8_t address, uint64_t w) {
  // Most significant byte first: i = 0 shifts by 40 and puts bits 47-40 at port 3, i = 5 puts bits
  // 7-0 at port 8. The value is not masked here, so higher bits come along and HostWrite has to
  // use the low 8.
  for (int i = 0; i < 6; ++i) dsp.HostWrite(3 + uint32_t(i), uint32_t(w >> (40 - 8 * i)));
  // This write stores the latched word at the address, so it must follow the six bytes; earlier,
  // it would store what the latch held before.
  dsp.HostWrite(192, address);
}

// Fills the 24-bit latch through ports 0-2, high byte first, then port 160 copies it to the
// register. Internal registers take the same path as general ones.
void HostSetRegister(ES5510& dsp, uint8_t reg, uint32_t value) {
  dsp.HostWrite(0, value >> 16);
  dsp.HostWrite(1, value >> 8);
  dsp.HostWrite(2, value);
  dsp.HostWrite(160, reg);
}

// Writes from word 0 up and leaves the words after the program as they were, so a program that
// should stop early must bring its own END. It touches neither the PC nor the run state: a test
// can load a second program between passes without calling Start again.
void Load(ES5510& dsp, const std::vector<uint64_t>& program) {
  for (size_t i = 0; i < program.size(); ++i) dsp.WriteInstruction(uint32_t(i), program[i]);
}

// Runs the halted step that starts the program at PC 0.
void Start(ES5510& dsp) {
  // A failed ASSERT returns from this helper alone, not from the test that called it. The halt
  // line must be low here, or the step below leaves the DSP halted.
  ASSERT_EQ(dsp.RunState, ES5510::kHalted);
  // The halted step uses up one step without running word 0, so the next Execute begins with
  // instruction 0.
  dsp.Execute(1);
  ASSERT_EQ(dsp.RunState, ES5510::kRunning);
}

// ---- host port and registers -----------------------------------------------------

TEST(ES5510Host, MemorySizeFromTheRunOfOnes) {
  auto dsp = MakeDsp();
  // Until DIL is written the shift is 24 and the increment 1 << 24. That is why the tests that
  // address delay memory write DIL first.
  EXPECT_EQ(dsp->MemShift, 24);
  EXPECT_EQ(dsp->MemIncrement, 0x1000000u);
  // The shift is the number of ones counted up from bit 0. 0x00000F has four: shift 4, increment 1
  // << 4 = 16, and the high mask loses its low four bits. 0x000010 has bit 0 clear, so its run is
  // empty and the shift is 0, whatever the higher bits hold.
  struct Case {
    uint32_t value;
    uint8_t shift;
    uint32_t increment;
    uint32_t high_mask;
  } cases[] = {{0x00000F, 4, 16, 0xFFFFF0}, {0x000010, 0, 1, 0xFFFFFF}, {0x0000FF, 8, 256, 0xFFFF00}};
  for (const Case& c : cases) {
    // One DSP takes the cases in turn, so the second also shows the shift falling from 4 back to
    // 0.
    HostSetRegister(*dsp, ES5510::kDil, c.value);
    EXPECT_EQ(dsp->MemShift, c.shift) << c.value;
    EXPECT_EQ(dsp->MemIncrement, c.increment) << c.value;
    EXPECT_EQ(dsp->MemHighMask, c.high_mask) << c.value;
  }
}

TEST(ES5510Host, ControlClearsDelayMemoryAndSetsOnlyHoldBit) {
  auto dsp = MakeDsp();
  dsp->DelayMemory[12345] = 77;
  // Of the two bits written only bit 0 stays in HostControl, so port 18 reads back 1 and not 3.
  dsp->HostWrite(18, 3);
  EXPECT_EQ(dsp->DelayMemory[12345], 0);
  EXPECT_EQ(dsp->HostControl, 1);
  EXPECT_EQ(dsp->HostRead(18), 1);
  dsp->HostWrite(18, 0);
  EXPECT_EQ(dsp->HostControl, 1) << "bits are only ever set";
}

TEST(ES5510Host, FetchLoadsInstructionAndRegisterLatches) {
  auto dsp = MakeDsp();
  dsp->WriteInstruction(100, 0x123456789ABCull);
  dsp->GeneralRegisters[100] = 0xFEDCBA;
  // One write to port 128 fetches the program word and the register of the same number, each into
  // its own latch. Both read back high byte first, the word at ports 3-8 and the register at 0-2.
  dsp->HostWrite(128, 100);
  const uint8_t expected_instr[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dsp->HostRead(3 + uint32_t(i)), expected_instr[i]);
  EXPECT_EQ(dsp->HostRead(0), 0xFE);
  EXPECT_EQ(dsp->HostRead(1), 0xDC);
  EXPECT_EQ(dsp->HostRead(2), 0xBA);

  // 170 is past the 160 program words but below the 192 registers, so the instruction latch keeps
  // the word fetched from 100.
  dsp->HostWrite(128, 170);  // a general register only
  EXPECT_EQ(dsp->HostInstructionLatch, 0x123456789ABCull);
  dsp->WriteRegister(ES5510::kDbase, 0x4567);
  dsp->HostWrite(128, ES5510::kDbase);
  EXPECT_EQ(dsp->HostRegisterLatch, 0x4567u);
}

TEST(ES5510Host, DelayTransferAtTheLatchedAddress) {
  auto dsp = MakeDsp();
  // Ports 12-14 latch 0x123456 and ports 16 and 17 the low address bits 0x0123. The write to port
  // 15 adds address bits 19-16 and starts the transfer, so it comes last. Memory holds 16 bits:
  // 0x1234 is stored and the low byte 0x56 dropped.
  dsp->HostWrite(12, 0x12);
  dsp->HostWrite(13, 0x34);
  dsp->HostWrite(14, 0x56);
  dsp->HostWrite(16, 0x01);
  dsp->HostWrite(17, 0x23);
  dsp->HostWrite(15, 0);  // read mode clear: write bits 23-8 of the latch
  EXPECT_EQ(uint16_t(dsp->DelayMemory[0x00123]), 0x1234);
  dsp->HostWrite(15, 0x15);  // bits 19-16 = 5
  EXPECT_EQ(uint16_t(dsp->DelayMemory[0x50123]), 0x1234);
  EXPECT_EQ(dsp->HostRead(15), 0x05);

  dsp->DelayMemory[0x30123] = int16_t(0x9ABC);
  // Read mode has to be set before port 15 is written, since that write does the transfer. The
  // sample 0x9ABC is sign-extended and multiplied by 256, giving 0xFF9ABC00; ports 9 and 10 return
  // bits 23-16 and 15-8.
  dsp->HostWrite(20, 0x80);
  dsp->HostWrite(15, 3);
  EXPECT_EQ(dsp->HostDelayReadLatch, 0xFF9ABC00u);
  EXPECT_EQ(dsp->HostRead(9), 0x9A);
  EXPECT_EQ(dsp->HostRead(10), 0xBC);
}

TEST(ES5510Host, FixedReadsAndHaltRegister) {
  auto dsp = MakeDsp();
  EXPECT_EQ(dsp->HostRead(14), 0xFF);
  EXPECT_EQ(dsp->HostRead(22), 0x27);
  EXPECT_EQ(dsp->HostRead(11), 0);
  EXPECT_EQ(dsp->HostRead(200), 0);
  // A new DSP is halted already, so it must be running for the two writes to port 31 to show a
  // difference.
  Start(*dsp);
  dsp->HostWrite(31, 0);
  EXPECT_EQ(dsp->RunState, ES5510::kRunning) << "without the halt line";
  dsp->HaltLine = 1;
  dsp->HostWrite(31, 0);
  EXPECT_EQ(dsp->RunState, ES5510::kHalted);
}

TEST(ES5510Registers, ReadAndWriteTable) {
  auto dsp = MakeDsp();
  dsp->WriteRegister(5, 0x12345678);
  EXPECT_EQ(dsp->ReadRegister(5), 0x345678u) << "24 bits";
  // A serial channel keeps bits 23-8 of what is written, here 0x8765. As that is negative, reading
  // it back fills the top byte with ones.
  dsp->WriteRegister(ES5510::kSer0R + 3, 0x876500);
  EXPECT_EQ(dsp->GetSerial(3), int16_t(0x8765));
  EXPECT_EQ(dsp->ReadRegister(ES5510::kSer0R + 3), 0xFF876500u) << "sign-extended, times 256";
  dsp->WriteRegister(ES5510::kCcr, 0x1F0);
  EXPECT_EQ(dsp->CCR, 0xF0);
  EXPECT_EQ(dsp->ReadRegister(ES5510::kCcr), 0xFFFFFFF0u);
  EXPECT_EQ(dsp->ReadRegister(200), 0u);
  dsp->WriteRegister(200, 5);  // ignored
  // The constants do not share a width: minus one reads as 24 bits, while the minimum comes
  // sign-extended to 32.
  EXPECT_EQ(dsp->ReadRegister(ES5510::kMinusOne), 0xFFFFFFu);
  EXPECT_EQ(dsp->ReadRegister(ES5510::kMin), 0xFF800000u);
  EXPECT_EQ(dsp->ReadRegister(ES5510::kMax), 0x7FFFFFu);
  // MACH supplies bits 47-24 with their sign and MACL bits 23-0: 0x800000 gives -2^47, and the low
  // half adds 1.
  dsp->WriteRegister(ES5510::kMacH, 0x800000);
  dsp->WriteRegister(ES5510::kMacL, 0x000001);
  EXPECT_EQ(dsp->MacAccumulator, -(int64_t(1) << 47) + 1);
  EXPECT_EQ(dsp->GetSerial(9), 0);
}

TEST(ES5510Registers, ResetKeepsArithmeticStateAndClearsMemories) {
  auto dsp = MakeDsp();
  // DIL, DBASE and MACH outlive Reset, so a test that needs known values there must write them
  // again or take a new DSP.
  dsp->WriteRegister(ES5510::kDil, 0xF);
  dsp->WriteRegister(ES5510::kDbase, 0x100);
  dsp->WriteRegister(ES5510::kMacH, 0x123);
  dsp->GeneralRegisters[3] = 9;
  dsp->WriteInstruction(3, 9);
  dsp->DelayMemory[3] = 9;
  dsp->HostWrite(18, 1);
  Start(*dsp);
  dsp->Reset();
  EXPECT_EQ(dsp->RunState, ES5510::kHalted);
  EXPECT_EQ(dsp->GeneralRegisters[3], 0u);
  EXPECT_EQ(dsp->InstructionMemory[3], 0u);
  EXPECT_EQ(dsp->DelayMemory[3], 0);
  EXPECT_EQ(dsp->HostControl, 0);
  EXPECT_EQ(dsp->MemShift, 4);
  EXPECT_EQ(dsp->DBASE, 0x100u);
  EXPECT_EQ(dsp->ReadRegister(ES5510::kMacH), 0x123u);
}

// ---- execution --------------------------------------------------------------------

TEST(ES5510Execute, EndClosesThePassAndLeavesPcAtZero) {
  auto dsp = MakeDsp();
  std::vector<uint64_t> program(20, kNop);
  program.push_back(kEnd);
  Load(*dsp, program);
  Start(*dsp);
  dsp->Execute(256);
  // Twenty kNop words and END take 21 steps. END closes the call as well as the pass, and the
  // unused 235 steps stay in StepsLeft instead of starting another pass.
  EXPECT_EQ(dsp->StepsLeft, 256 - 21);
  EXPECT_EQ(dsp->PC, 0);
  dsp->Execute(0);
  EXPECT_EQ(dsp->PC, 0) << "no steps";
}

TEST(ES5510Execute, DelayBaseStepsDownEachPassUnlessHeld) {
  auto dsp = MakeDsp();
  Load(*dsp, {kEnd});
  dsp->WriteRegister(ES5510::kDlength, 0x7FFF);
  dsp->WriteRegister(ES5510::kDil, 0);  // MemShift 0
  Start(*dsp);
  std::vector<uint32_t> bases;
  for (int pass = 0; pass < 4; ++pass) {
    // The base is recorded before each pass. From 0 it wraps to the delay length 0x7FFF, then
    // falls by the increment, 1 at MemShift 0. The fourth pass leaves 0x7FFC, the value the hold
    // bit then keeps.
    bases.push_back(dsp->DBASE);
    dsp->Execute(256);
  }
  EXPECT_EQ(bases, (std::vector<uint32_t>{0, 0x7FFF, 0x7FFE, 0x7FFD}));
  dsp->HostWrite(18, 1);
  dsp->Execute(256);
  EXPECT_EQ(dsp->DBASE, 0x7FFCu);
  dsp->Execute(256);
  EXPECT_EQ(dsp->DBASE, 0x7FFCu);
}

TEST(ES5510Execute, MovResultIsSeenByTheNextInstruction) {
  auto dsp = MakeDsp();
  dsp->GeneralRegisters[5] = 0x123456;
  // The second word reads r6 right after the first writes it, with no word between them to wait
  // for the result.
  Load(*dsp, {word(kNone, kNone, 5, 6, MOV), word(kNone, kNone, 6, 7, MOV), kEnd});
  Start(*dsp);
  dsp->Execute(256);
  EXPECT_EQ(dsp->GeneralRegisters[6], 0x123456u);
  EXPECT_EQ(dsp->GeneralRegisters[7], 0x123456u);
}

TEST(ES5510Execute, DelayReadLandsTwoStepsLaterAndWriteOneStepLater) {
  auto dsp = MakeDsp();
  dsp->WriteRegister(ES5510::kDil, 0);
  dsp->WriteRegister(ES5510::kDlength, 0xFFFFF);
  dsp->DelayMemory[100] = 0x1234;
  // Each word takes its delay offset from the register with its own number. With DBASE 0 and
  // MemShift 0 the offset is the address itself, so word 0 reads delay word 100 and word 4 writes
  // 200.
  dsp->GeneralRegisters[0] = 100;  // offset of instruction 0
  dsp->GeneralRegisters[4] = 200;  // offset of instruction 4
  dsp->GeneralRegisters[5] = 0x345600;
  Load(*dsp, {
                 word(kNone, kNone, kNone, kNone, MOV, 0, false, false, 0),  // 0: read delay + 100
                 word(kNone, kNone, kNone, kNone, MOV, 0, false, false, kIoWrite),
                 word(kNone, kNone, kNone, kNone, MOV, 0, false, false, kIoWrite),
                 word(kNone, kNone, 5, kNone, MOV, 5, false, false, kIoRead),  // 3: r5 to the queue
                 word(kNone, kNone, kNone, kNone, MOV, 0, false, false, 1),     // 4: write delay + 200
                 kNop, kEnd,
             });
  Start(*dsp);
  // One step per call, so that the pipeline can be looked at between words. The read of word 0
  // arrives during word 2 as the sample times 256, 0x1234 to 0x123400.
  dsp->Execute(1);  // instruction 0
  dsp->Execute(1);  // 1
  EXPECT_EQ(dsp->DelayIn, 0);
  dsp->Execute(1);  // 2
  EXPECT_EQ(dsp->DelayIn, 0x123400);
  dsp->Execute(1);  // 3
  // Word 3 has routing 5, which sends its result to the delay queue. The queue fills during step 4
  // and is emptied in step 5 by the write of word 4, which stores bits 23-8 of 0x345600.
  dsp->Execute(1);  // 4: the MOV of 3 queues r5
  EXPECT_EQ(dsp->DelayOut.count, 1);
  EXPECT_EQ(dsp->DelayMemory[200], 0);
  dsp->Execute(1);  // 5: the write of 4 stores it
  EXPECT_EQ(dsp->DelayMemory[200], 0x3456);
  EXPECT_EQ(dsp->DelayOut.count, 0);
}

TEST(ES5510Execute, FailedConditionalCmpChangesNothing) {
  auto dsp = MakeDsp();
  dsp->GeneralRegisters[1] = 1;
  dsp->GeneralRegisters[2] = 2;
  Load(*dsp, {word(kNone, kNone, 2, 1, CMP, 0, true), kNop, kEnd});
  dsp->CMR = 0x84;  // holds when N is set
  Start(*dsp);
  dsp->Execute(256);
  EXPECT_EQ(dsp->CCR, 0);
  EXPECT_EQ(dsp->GeneralRegisters[1], 1u);

  // CCR is still 0 after the skipped compare and END left the PC at 0, so the same program now
  // meets its condition. The two masks differ in bit 2, which turns the test of N round.
  dsp->CMR = 0x80;  // holds when N is clear
  dsp->Execute(256);
  EXPECT_EQ(dsp->CCR, ES5510::kFlagN | ES5510::kFlagLT) << "1 - 2";
  EXPECT_EQ(dsp->GeneralRegisters[1], 1u) << "CMP gives its first operand";
}

TEST(ES5510Execute, AluOperationsAndFlags) {
  constexpr uint8_t N = ES5510::kFlagN, C = ES5510::kFlagC, V = ES5510::kFlagV, LT = ES5510::kFlagLT,
                    Z = ES5510::kFlagZ;
  // In the first row the sum 0x800000 leaves the 24-bit signed range: ADD saturates, ADDU keeps
  // the bits, and N comes from the sum before saturation. In the ADD and SUB rows LT is N xor V.
  // DIFF subtracts from 0x7FFFFF, LS15 shifts left by 15 and clears bit 23, and ABS inverts a
  // negative value without adding 1, so 0xFFFFFE gives 1.
  struct Case {
    AluOp op;
    uint32_t a, b;  // b is x of the one-operand operations
    uint32_t result;
    uint8_t ccr;
  } cases[] = {
      {ADD, 0x400000, 0x400000, 0x7FFFFF, N | V},
      {ADDU, 0x400000, 0x400000, 0x800000, N | V},
      {ADD, 0x000005, 0xFFFFFB, 0x000000, C},  // zero flag looks at all 32 bits of the sum
      {ADD, 0, 0, 0, Z},
      {SUB, 0x000001, 0x000002, 0xFFFFFF, N | LT},
      {SUB, 0x800000, 0x000001, 0x800000, C | V | LT},  // saturates to the minimum
      {SUBU, 0x800000, 0x000001, 0x7FFFFF, C | V | LT},
      {AND, 0xF0F0F0, 0x3C3C3C, 0x303030, 0},
      {XOR, 0xF0F0F0, 0x3C3C3C, 0xCCCCCC, 0},
      {ABS, 0, 0xFFFFFE, 0x000001, 0},
      {ASL2, 0, 0x100000, 0x400000, 0},
      {ASL2, 0, 0x200000, 0x7FFFFF, V},
      {ASL8, 0, 0xFFFF80, 0xFF8000, 0},
      {LS15, 0, 0x0001FF, 0x7F8000, 0},
      {DIFF, 0, 0x000001, 0x7FFFFE, C},
      {ASR, 0, 0x800002, 0xC00001, 0},
  };
  for (const Case& c : cases) {
    // A new DSP for each row starts CCR at 0, so a flag left by one operation cannot show up in
    // the next row's result.
    auto dsp = MakeDsp();
    dsp->GeneralRegisters[1] = c.a;
    dsp->GeneralRegisters[2] = c.b;
    Load(*dsp, {word(kNone, kNone, 2, 1, c.op), kEnd});
    Start(*dsp);
    dsp->Execute(256);
    EXPECT_EQ(dsp->GeneralRegisters[1], c.result) << "op " << int(c.op) << " a " << c.a << " b " << c.b;
    EXPECT_EQ(dsp->CCR, c.ccr) << "op " << int(c.op) << " a " << c.a << " b " << c.b;
  }
}

TEST(ES5510Execute, ProductsAccumulateAndSaturate) {
  auto dsp = MakeDsp();
  dsp->GeneralRegisters[1] = 0x400000;  // 0.5
  dsp->GeneralRegisters[2] = 0x400000;
  dsp->GeneralRegisters[3] = 0x800000;  // -1
  // r10 x r2 -> r10: the product is doubled (MulShift 1), so that bits
  // 47-24 read as a 24-bit fraction: 0.5 x 0.5 = 0.25.
  Load(*dsp, {word(2, 10, kNone, kNone, MOV), kNop, kEnd});
  dsp->GeneralRegisters[10] = 0x400000;
  Start(*dsp);
  dsp->Execute(256);
  // 0x400000 squared is 2^44, doubled 2^45; bits 47-24 of that are 2^21 = 0x200000.
  EXPECT_EQ(dsp->GeneralRegisters[10], 0x200000u);
  EXPECT_EQ(dsp->MacAccumulator, int64_t(1) << 45);
  EXPECT_FALSE(dsp->MacSaturated);

  // -1 x -1 doubles to 2^47, one above the largest 48-bit signed value, so the product saturates.
  Load(*dsp, {word(3, 3, kNone, kNone, MOV), kNop, kEnd});
  dsp->GeneralRegisters[3] = 0x800000;
  dsp->Execute(256);
  EXPECT_TRUE(dsp->MacSaturated);
  EXPECT_EQ(dsp->GeneralRegisters[3], 0x7FFFFFu);
  EXPECT_EQ(dsp->ReadRegister(ES5510::kMacH), 0x7FFFFFu);
  EXPECT_EQ(dsp->ReadRegister(ES5510::kMacL), 0u);

  // -1 x (almost 1) accumulated onto -1: below the range.
  dsp->WriteRegister(ES5510::kMacH, 0x800000);
  dsp->WriteRegister(ES5510::kMacL, 0);
  EXPECT_FALSE(dsp->MacSaturated) << "a MACH write clears the saturation";
  dsp->GeneralRegisters[4] = 0x800000;
  dsp->GeneralRegisters[5] = 0x7FFFFF;
  // The product is -2^47 + 2^24; added to -2^47 it falls below the 48-bit range. While saturated,
  // MACH and MACL read as fixed limits: 0x7FFFFF and 0 at the top, the minimum and 0xFFFFFF at the
  // bottom.
  Load(*dsp, {word(5, 4, kNone, kNone, MOV, 0, false, true), kNop, kEnd});
  dsp->Execute(256);
  EXPECT_TRUE(dsp->MacSaturated);
  EXPECT_EQ(dsp->ReadRegister(ES5510::kMacH), 0xFF800000u);
  EXPECT_EQ(dsp->ReadRegister(ES5510::kMacL), 0xFFFFFFu);
}

TEST(ES5510Execute, HaltLineHaltsAtEndAndHoldsTheHaltedStatus) {
  auto dsp = MakeDsp();
  Load(*dsp, {kNop, kEnd});
  Start(*dsp);
  // Raising the line does not stop a running pass: the DSP goes on to END and halts there.
  dsp->HaltLine = 1;
  dsp->Execute(256);
  EXPECT_EQ(dsp->RunState, ES5510::kHalted);
  EXPECT_EQ(dsp->HostRead(18) & ES5510::kHaltedStatus, ES5510::kHaltedStatus);
  dsp->Execute(10);
  EXPECT_EQ(dsp->StepsLeft, 0) << "halted steps count";
  dsp->HaltLine = 0;
  dsp->Execute(1);
  EXPECT_EQ(dsp->RunState, ES5510::kRunning);
  EXPECT_EQ(dsp->PC, 0);
  EXPECT_EQ(dsp->HostRead(18) & ES5510::kHaltedStatus, 0);
}

// Addresses taken from program data stay inside their memories: delay
// addresses with MemShift below 4, fetches past the 160 program words and
// the offsets of the program counters past the 192 registers.
TEST(ES5510Execute, AddressesFromProgramDataStayInsideTheirMemories) {
  auto dsp = MakeDsp();
  dsp->WriteRegister(ES5510::kDil, 0);              // MemShift 0: 24-bit word addresses
  dsp->WriteRegister(ES5510::kDlength, 0xFFFFFF);
  dsp->WriteRegister(ES5510::kDbase, 0);
  dsp->GeneralRegisters[0] = 0xF00010;              // offset of instruction 0
  dsp->GeneralRegisters[1] = 0xF00020;
  dsp->GeneralRegisters[10] = 0x123400;
  EXPECT_LT(dsp->DelayAddress(0xF00010), ES5510::kDelayWords);
  // Address bits above bit 19 are dropped, so 0xF00010 lands on word 0x00010.
  EXPECT_EQ(dsp->DelayAddress(0xF00010), 0x00010u);
  EXPECT_EQ(dsp->TableAddress(0xFFFFFF, 0), 0xFFFFFu);
  // 0: queue r10; 1: write it to delay + 0xF00020. No END: the pass runs on
  // through PC 160-255.
  std::vector<uint64_t> program(ES5510::kInstructions, kNop);
  program[0] = word(kNone, kNone, 10, kNone, MOV, 5, false, false, kIoRead);
  program[1] = word(kNone, kNone, kNone, kNone, MOV, 0, false, false, 1);
  Load(*dsp, program);
  Start(*dsp);
  dsp->Execute(256);
  // Word 1 has offset 0xF00020, cut to 0x00020, and stores bits 23-8 of r10.
  EXPECT_EQ(dsp->DelayMemory[0x00020], 0x1234);
  EXPECT_EQ(dsp->PC, 0) << "256 steps from PC 0 wrap to 0";
  EXPECT_EQ(dsp->GeneralRegisters[10], 0x123400u);
  EXPECT_EQ(dsp->StepsLeft, 0);
  // The empty words past the program changed no register.
  for (int r = 0; r < ES5510::kRegisters; ++r)
    if (r > 1 && r != 10) {
      EXPECT_EQ(dsp->GeneralRegisters[r], 0u) << "register " << r;
    }
  EXPECT_EQ(dsp->GeneralRegisters[0], 0xF00010u);
}

TEST(ES5510Execute, PassThroughProgramLoadedThroughTheHostPort) {
  auto dsp = MakeDsp();
  HostLoad(*dsp, 0, word(kNone, kNone, ES5510::kSer0R + 0, ES5510::kSer0R + 6, MOV));
  HostLoad(*dsp, 1, word(kNone, kNone, ES5510::kSer0R + 1, ES5510::kSer0R + 7, MOV));
  HostLoad(*dsp, 2, kEnd);
  // A new DSP has MemShift 24, so the memory size is set before the program runs.
  HostSetRegister(*dsp, ES5510::kDil, 0);
  dsp->SetSerial(0, -1234);
  dsp->SetSerial(1, 4321);
  dsp->Execute(256);  // the halted step starts the program
  dsp->Execute(256);
  EXPECT_EQ(dsp->GetSerial(6), -1234);
  EXPECT_EQ(dsp->GetSerial(7), 4321);
}

// ---- register view --------------------------------------------------------------

TEST(ES5510View, RowLayout) {
  auto dsp = MakeDsp();
  EXPECT_EQ(dsp->GetName(0), "68000, ES5510");
  ASSERT_EQ(dsp->GetRegisterCount(), 38);
  // Zeroed so that a row the view leaves blank compares as an empty name and width 0.
  ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS] = {};
  dsp->GetRegisterDefs(defs);
  const struct {
    int row;
    const char* name;
    int width;
  } rows[] = {{0, "D0", 4}, {1, "A0", 4}, {15, "A7", 4}, {16, "PC", 3}, {17, "", 0}, {18, "SR", 2},
              {19, "", 0}, {21, "", 0}, {22, "SER0R", 2}, {29, "SER3L", 2}, {30, "MACH", 3},
              {31, "MACL", 3}, {34, "DBASE", 3}, {35, "PC", 1}, {36, "CCR", 1}, {37, "CMR", 1}};
  // The widths are bytes. PC appears twice: row 16 is the 68000's, three bytes wide, and row 35
  // the DSP's, one byte.
  for (const auto& r : rows) {
    EXPECT_STREQ(defs[r.row].name, r.name) << "row " << r.row;
    EXPECT_EQ(defs[r.row].width, r.width) << "row " << r.row;
  }
}

TEST(ES5510View, ValuesFromTheRunning68000AndTheDsp) {
  // The view takes the 68000's registers from the CPU core's current context, not from the DSP
  // object, so that context has to be set up first.
  ASSERT_TRUE(cpu_clear_context(m68000_info));
  cpu_get_info(m68000_info, CPU_INFO_INIT).init(0, 0, nullptr, nullptr);
  for (int i = 0; i < 8; ++i) {
    cpu_set_int(m68000_info, CPU_INFO_REGISTER + M68K_REG_D0 + i, 0x1000 + i);
    cpu_set_int(m68000_info, CPU_INFO_REGISTER + M68K_REG_A0 + i, 0x2000 + i);
  }
  cpu_set_int(m68000_info, CPU_INFO_REGISTER + M68K_REG_PC, 0x123456);
  cpu_set_int(m68000_info, CPU_INFO_REGISTER + M68K_REG_SR, 0x2700);

  auto dsp = MakeDsp();
  dsp->SetSerial(2, -2);
  dsp->WriteRegister(ES5510::kMacH, 0xABCDEF);
  dsp->WriteRegister(ES5510::kMacL, 0x123456);
  dsp->WriteRegister(ES5510::kAbase, 0x111);
  dsp->WriteRegister(ES5510::kBbase, 0x222);
  dsp->WriteRegister(ES5510::kDbase, 0x333);
  dsp->MacSaturated = true;  // the view shows the accumulator itself
  dsp->PC = 42;
  dsp->CCR = 0x90;
  dsp->CMR = 0x04;
  uint32_t v[DRIVER_INFO_MAX_REGISTERS];
  // A marker that no row's expected value equals, so an untouched row can be told from one written
  // with 0.
  std::fill(std::begin(v), std::end(v), 0xEEEEEEEEu);
  dsp->GetRegisterValues(v);
  for (int i = 0; i < 8; ++i) {
    // Data and address registers alternate, Dn in row 2n and An in row 2n + 1.
    EXPECT_EQ(v[2 * i], 0x1000u + i);
    EXPECT_EQ(v[2 * i + 1], 0x2000u + i);
  }
  EXPECT_EQ(v[16], 0x123456u);
  EXPECT_EQ(v[18], 0x2700u);
  EXPECT_EQ(v[17], 0xEEEEEEEEu) << "blank rows are left as they are";
  // Serial channels start at row 22, so row 24 is channel 2. Its -2 is sign-extended to 32 bits,
  // as is CCR below, where 0x90 becomes 0xFFFFFF90; MACH and MACL stay plain 24-bit values.
  EXPECT_EQ(v[24], 0xFFFFFFFEu);
  EXPECT_EQ(v[30], 0xABCDEFu);
  EXPECT_EQ(v[31], 0x123456u);
  EXPECT_EQ(v[32], 0x111u);
  EXPECT_EQ(v[34], 0x333u);
  EXPECT_EQ(v[35], 42u);
  EXPECT_EQ(v[36], 0xFFFFFF90u);
  EXPECT_EQ(v[37], 4u);
}

}  // namespace
