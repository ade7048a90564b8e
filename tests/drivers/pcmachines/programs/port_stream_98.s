# The wave streamer as a PC-9801 player: the master controller at 00h/02h.
        .set    PIC_MASTER, 0x00
        .set    PIC_MASTER_MASK, 0x02
        .include "port_stream.s"
