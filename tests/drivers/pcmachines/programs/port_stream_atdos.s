# The wave streamer as a resident .COM on the PC/AT's DOS.
        .set    DOS, 1
        .set    PIC_MASTER, 0x20
        .set    PIC_SLAVE, 0xA0
        .include "port_stream.s"
