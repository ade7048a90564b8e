# The wave streamer as a PC/AT player: the master controller at 20h/21h.
        .set    PIC_MASTER, 0x20
        .set    PIC_MASTER_MASK, 0x21
        .include "port_stream.s"
