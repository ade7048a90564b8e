# The wave streamer as a PC/AT player: the controllers at 20h and A0h.
        .set    PIC_MASTER, 0x20
        .set    PIC_SLAVE, 0xA0
        .include "port_stream.s"
