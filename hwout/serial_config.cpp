// The serial line set-up through the kernel's termios2 interface, which
// takes any baud rate (the MIDI rate of 31,250 has no standard constant).
// Kept apart: its header cannot meet the C library's termios.h.
#include <asm/termbits.h>
#include <sys/ioctl.h>

bool ssConfigureSerial(int fd, int baud_rate) {
  struct termios2 tio;
  if (ioctl(fd, TCGETS2, &tio) != 0) return false;
  tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD);
  tio.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER;
  tio.c_ispeed = tio.c_ospeed = static_cast<speed_t>(baud_rate > 0 ? baud_rate : 31250);
  if (ioctl(fd, TCSETS2, &tio) != 0) return false;
  // RTS off: the MIDI adapters take power or direction from it.
  int rts = TIOCM_RTS;
  ioctl(fd, TIOCMBIC, &rts);
  return true;
}
