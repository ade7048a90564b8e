# The wave streamer as a resident .COM on the PC/AT's DOS.
        .set    DOS, 1
        .set    PIC_MASTER, 0x20
        .set    PIC_MASTER_MASK, 0x21
        .include "port_stream.s"
