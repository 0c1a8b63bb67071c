// What the game may know about the device it runs on: its model, its operating system, and an
// identifier that stays the same for this install and says nothing about the machine.
//
// The identifier is the SHA-256, in hexadecimal, of a salt and the machine's own id
// (/etc/machine-id, else the host name). The salt is 16 random bytes made once per install and
// kept in the preferences store, so reinstalling gives a new identifier and two games on one
// machine cannot match theirs; the raw machine id never leaves this file. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace engine {

// The device's maker and model where the system tells them ("LENOVO 20XW"), else a generic
// description with the processor architecture ("Desktop x86_64").
std::string DeviceModel();

// The operating system with its version ("Linux 6.1.0-13-amd64").
std::string OperatingSystem();

// 64 lowercase hexadecimal digits. Makes and saves the salt on the first call of an install; with
// no store installed the salt lives for the run only (and a warning is logged once).
std::string DeviceUniqueIdentifier();

// The preferences key of the salt (32 hexadecimal digits).
inline constexpr const char* kDeviceIdSaltKey = "device.idSalt";

// Replaces the machine id source until the next call (tests); an empty function restores it.
using MachineIdSource = std::function<std::string()>;
void SetMachineIdSource(MachineIdSource source);

}  // namespace engine
