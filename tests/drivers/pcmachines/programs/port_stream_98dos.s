# The wave streamer as a resident .COM on the PC-9801's DOS.
        .set    DOS, 1
        .set    PIC_MASTER, 0x00
        .set    PIC_SLAVE, 0x08
        .include "port_stream.s"
