// The MCS-48 instruction set: decoding by opcode and the instructions'
// semantics (results and flags as Intel's MCS-48 user's manual gives them).
#include <cstdint>

#include "cpu/kit/i8039/alu.h"
#include "cpu/kit/i8039/core.h"

namespace i8039_core {

namespace {

Core& k = cpu;

// Conditional jumps replace PC bits 0-7 with the second byte, within the
// page that holds that byte.
void jump_if(bool condition) {
  const uint16_t at = k.c.pc;
  const uint8_t low = k.fetch_arg();
  if (condition) k.c.pc = static_cast<uint16_t>((at & 0xF00) | low);
}

// JMP / CALL: bits 5-7 of the opcode are address bits 8-10.
uint16_t long_target(uint8_t op) {
  const uint8_t low = k.fetch_arg();
  return static_cast<uint16_t>(k.bank() | ((op & 0xE0) << 3) | low);
}

uint8_t test_input(uint16_t port) { return cpumem_port_read(port) & 1; }

// ANL / ORL on a port: the port is read, combined and written back.
void port_and(uint16_t port, uint8_t mask) { cpumem_port_write(port, cpumem_port_read(port) & mask); }
void port_or(uint16_t port, uint8_t bits) { cpumem_port_write(port, cpumem_port_read(port) | bits); }

// Program memory of the current page: the page of the PC after the opcode.
uint8_t program_byte(uint16_t address) { return cpumem_read8(address & 0xFFF); }

void set_carry(bool on) { k.c.psw = static_cast<uint8_t>((k.c.psw & ~PSW_CY) | (on ? PSW_CY : 0)); }

}  // namespace

void Core::step(uint8_t op) {
  i8039_context& r = c;
  const int n = op & 7;  // register of the 0x_8-0x_F rows
  const bool indirect_op = (op & 0x0F) < 2;  // @R0 / @R1 forms of the ALU rows
  const int ri = op & 1;

  // Rows whose low eight opcodes take Rr and whose first two take @Ri.
  switch (op & 0xF8) {
    case 0x18: reg(n)++; return;                                           // INC Rr
    case 0x28: { const uint8_t t = r.a; r.a = reg(n); reg(n) = t; return; }  // XCH A,Rr
    case 0x48: r.a |= reg(n); return;                                      // ORL A,Rr
    case 0x58: r.a &= reg(n); return;                                      // ANL A,Rr
    case 0x68: r.a = add(r.psw, r.a, reg(n), 0); return;                   // ADD A,Rr
    case 0x78: r.a = add(r.psw, r.a, reg(n), (r.psw & PSW_CY) ? 1 : 0); return;  // ADDC A,Rr
    case 0xA8: reg(n) = r.a; return;                                       // MOV Rr,A
    case 0xB8: reg(n) = fetch_arg(); return;                               // MOV Rr,#data
    case 0xC8: reg(n)--; return;                                           // DEC Rr
    case 0xD8: r.a ^= reg(n); return;                                      // XRL A,Rr
    case 0xE8: jump_if(--reg(n) != 0); return;                             // DJNZ Rr,addr
    case 0xF8: r.a = reg(n); return;                                       // MOV A,Rr
    default: break;
  }
  if (indirect_op) {
    switch (op & 0xF0) {
      case 0x10: indirect(ri)++; return;                                                     // INC @Ri
      case 0x20: { const uint8_t t = r.a; r.a = indirect(ri); indirect(ri) = t; return; }     // XCH A,@Ri
      case 0x30: {                                                                           // XCHD A,@Ri
        uint8_t& m = indirect(ri);
        const uint8_t t = r.a;
        r.a = static_cast<uint8_t>((r.a & 0xF0) | (m & 0x0F));
        m = static_cast<uint8_t>((m & 0xF0) | (t & 0x0F));
        return;
      }
      case 0x40: r.a |= indirect(ri); return;                                                // ORL A,@Ri
      case 0x50: r.a &= indirect(ri); return;                                                // ANL A,@Ri
      case 0x60: r.a = add(r.psw, r.a, indirect(ri), 0); return;                             // ADD A,@Ri
      case 0x70: r.a = add(r.psw, r.a, indirect(ri), (r.psw & PSW_CY) ? 1 : 0); return;      // ADDC A,@Ri
      case 0x80: r.a = cpumem_port_read(reg(ri)); return;                                    // MOVX A,@Ri
      case 0x90: cpumem_port_write(reg(ri), r.a); return;                                    // MOVX @Ri,A
      case 0xA0: indirect(ri) = r.a; return;                                                 // MOV @Ri,A
      case 0xB0: indirect(ri) = fetch_arg(); return;                                         // MOV @Ri,#data
      case 0xD0: r.a ^= indirect(ri); return;                                                // XRL A,@Ri
      case 0xF0: r.a = indirect(ri); return;                                                 // MOV A,@Ri
      default: return;  // 0xC0, 0xC1, 0xE0, 0xE1: undefined
    }
  }
  switch (op & 0x1F) {
    case 0x04: r.pc = long_target(op); return;  // JMP
    case 0x14: {                                 // CALL
      const uint16_t target = long_target(op);
      push_pc();
      r.pc = target;
      return;
    }
    case 0x12: jump_if(r.a & (1u << (op >> 5))); return;  // JBb
    default: break;
  }

  switch (op) {
    case 0x02: cpumem_port_write(I8039_PORT_BUS, r.a); return;  // OUTL BUS,A
    case 0x03: r.a = add(r.psw, r.a, fetch_arg(), 0); return;   // ADD A,#data
    case 0x05: r.int_enable = 1; return;                          // EN I
    case 0x07: r.a--; return;                                     // DEC A
    case 0x08: r.a = cpumem_port_read(I8039_PORT_BUS); return;    // INS A,BUS
    case 0x09: r.a = cpumem_port_read(I8039_PORT_P1); return;     // IN A,P1
    case 0x0A: r.a = cpumem_port_read(I8039_PORT_P2); return;     // IN A,P2
    case 0x0C: case 0x0D: case 0x0E: case 0x0F:                   // MOVD A,Pp
      r.a = cpumem_port_read(I8039_PORT_P4 + (op & 3)) & 0x0F;
      return;
    case 0x13: r.a = add(r.psw, r.a, fetch_arg(), (r.psw & PSW_CY) ? 1 : 0); return;  // ADDC A,#data
    case 0x15: r.int_enable = 0; return;  // DIS I
    case 0x16: {                          // JTF: the flag is cleared by the test
      const bool flag = r.timer.overflow;
      r.timer.overflow = 0;
      jump_if(flag);
      return;
    }
    case 0x17: r.a++; return;                  // INC A
    case 0x23: r.a = fetch_arg(); return;      // MOV A,#data
    case 0x25: r.tcnti_enable = 1; return;     // EN TCNTI
    case 0x26: jump_if(!test_input(I8039_PORT_T0)); return;  // JNT0
    case 0x27: r.a = 0; return;                // CLR A
    case 0x35:                                 // DIS TCNTI: also drops a waiting request
      r.tcnti_enable = 0;
      r.timer.request = 0;
      return;
    case 0x36: jump_if(test_input(I8039_PORT_T0)); return;  // JT0
    case 0x37: r.a = static_cast<uint8_t>(~r.a); return;    // CPL A
    case 0x39: cpumem_port_write(I8039_PORT_P1, r.a); return;  // OUTL P1,A
    case 0x3A: cpumem_port_write(I8039_PORT_P2, r.a); return;  // OUTL P2,A
    case 0x3C: case 0x3D: case 0x3E: case 0x3F:                // MOVD Pp,A
      cpumem_port_write(I8039_PORT_P4 + (op & 3), r.a & 0x0F);
      return;
    case 0x42: r.a = r.timer.count; return;    // MOV A,T
    case 0x43: r.a |= fetch_arg(); return;     // ORL A,#data
    case 0x45:                                 // STRT CNT
      r.timer.mode = I8039_COUNTER_RUNNING;
      r.timer.t1 = test_input(I8039_PORT_T1);
      return;
    case 0x46: jump_if(!test_input(I8039_PORT_T1)); return;  // JNT1
    case 0x47: r.a = static_cast<uint8_t>((r.a << 4) | (r.a >> 4)); return;  // SWAP A
    case 0x53: r.a &= fetch_arg(); return;     // ANL A,#data
    case 0x55:                                 // STRT T: the prescaler starts from 0
      r.timer.mode = I8039_TIMER_RUNNING;
      r.timer.prescaler = 0;
      return;
    case 0x56: jump_if(test_input(I8039_PORT_T1)); return;  // JT1
    case 0x57: r.a = decimal_adjust(r.psw, r.a); return;     // DA A
    case 0x62: r.timer.count = r.a; return;                  // MOV T,A
    case 0x65: r.timer.mode = I8039_TIMER_STOPPED; return;   // STOP TCNT
    case 0x67: r.a = rotate_right_carry(r.psw, r.a); return; // RRC A
    case 0x75: return;                                       // ENT0 CLK: a clock on the T0 pin
    case 0x76: jump_if(r.f1); return;                        // JF1
    case 0x77: r.a = rotate_right(r.a); return;              // RR A
    case 0x83: pop_pc(false); return;                        // RET
    case 0x85: r.psw &= static_cast<uint8_t>(~PSW_F0); return;  // CLR F0
    case 0x86: jump_if(r.int_state != CPU_LINE_CLEAR); return;  // JNI: the INT pin is low
    case 0x88: port_or(I8039_PORT_BUS, fetch_arg()); return;    // ORL BUS,#data
    case 0x89: port_or(I8039_PORT_P1, fetch_arg()); return;     // ORL P1,#data
    case 0x8A: port_or(I8039_PORT_P2, fetch_arg()); return;     // ORL P2,#data
    case 0x8C: case 0x8D: case 0x8E: case 0x8F: {               // ORLD Pp,A
      const uint16_t port = I8039_PORT_P4 + (op & 3);
      cpumem_port_write(port, (cpumem_port_read(port) | r.a) & 0x0F);
      return;
    }
    case 0x93:                                   // RETR: PSW restored, interrupts open again
      pop_pc(true);
      r.in_interrupt = 0;
      return;
    case 0x95: r.psw ^= PSW_F0; return;          // CPL F0
    case 0x96: jump_if(r.a != 0); return;        // JNZ
    case 0x97: set_carry(false); return;         // CLR C
    case 0x98: port_and(I8039_PORT_BUS, fetch_arg()); return;  // ANL BUS,#data
    case 0x99: port_and(I8039_PORT_P1, fetch_arg()); return;   // ANL P1,#data
    case 0x9A: port_and(I8039_PORT_P2, fetch_arg()); return;   // ANL P2,#data
    case 0x9C: case 0x9D: case 0x9E: case 0x9F: {              // ANLD Pp,A
      const uint16_t port = I8039_PORT_P4 + (op & 3);
      cpumem_port_write(port, cpumem_port_read(port) & r.a & 0x0F);
      return;
    }
    case 0xA3: r.a = program_byte(static_cast<uint16_t>((r.pc & 0xF00) | r.a)); return;  // MOVP A,@A
    case 0xA5: r.f1 = 0; return;                              // CLR F1
    case 0xA7: r.psw ^= PSW_CY; return;                       // CPL C
    case 0xB3: r.pc = static_cast<uint16_t>((r.pc & 0xF00) | program_byte(static_cast<uint16_t>((r.pc & 0xF00) | r.a))); return;  // JMPP @A
    case 0xB5: r.f1 ^= 1; return;                             // CPL F1
    case 0xB6: jump_if(r.psw & PSW_F0); return;               // JF0
    case 0xC5: r.psw &= static_cast<uint8_t>(~PSW_BS); return;  // SEL RB0
    case 0xC6: jump_if(r.a == 0); return;                     // JZ
    case 0xC7: r.a = r.psw | PSW_ONE; return;                 // MOV A,PSW
    case 0xD3: r.a ^= fetch_arg(); return;                    // XRL A,#data
    case 0xD5: r.psw |= PSW_BS; return;                       // SEL RB1
    case 0xD7: r.psw = r.a | PSW_ONE; return;                 // MOV PSW,A
    case 0xE3: r.a = program_byte(static_cast<uint16_t>(0x300 | r.a)); return;  // MOVP3 A,@A
    case 0xE5: r.dbf = 0; return;                             // SEL MB0
    case 0xE6: jump_if(!(r.psw & PSW_CY)); return;            // JNC
    case 0xE7: r.a = rotate_left(r.a); return;                // RL A
    case 0xF5: r.dbf = 1; return;                             // SEL MB1
    case 0xF6: jump_if(r.psw & PSW_CY); return;               // JC
    case 0xF7: r.a = rotate_left_carry(r.psw, r.a); return;   // RLC A
    default: return;  // NOP (0x00) and the undefined opcodes
  }
}

}  // namespace i8039_core
