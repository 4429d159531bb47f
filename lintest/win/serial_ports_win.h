// The serial ports the PC has, as the system's serial device map lists them.
#ifndef LINTEST_SERIAL_PORTS_WIN_H
#define LINTEST_SERIAL_PORTS_WIN_H

#include <string>
#include <vector>

namespace lintest {

// The data of every text value of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM ("COM12", one
// per port a driver has made), in the order the registry gives them; empty when the
// key is missing or cannot be read. ExtraComPorts (main_rules.h) makes the list.
std::vector<std::wstring> SerialDeviceMapNames();

} // namespace lintest

#endif
