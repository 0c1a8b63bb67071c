/*
 * Works out a model name, an operating system name and a salted identifier for the device. The
 * identifier hashes the bytes of a stored salt followed by the machine id, so it changes when
 * either of them does. Model and system are read afresh on each call and fall back to more general
 * text when a source yields nothing.
 */
#include "engine/device/device_facts.h"

#include "engine/core/log.h"
#include "engine/device/sha256.h"
#include "engine/store/player_prefs.h"

#include <SDL2/SDL_platform.h>

#include <fstream>
#include <random>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/utsname.h>
#include <unistd.h>
#endif

namespace engine {
namespace {

MachineIdSource& Replacement() {
  static MachineIdSource source;
  return source;
}

// A file that cannot be opened leaves the line empty, which callers take as "try the next source".
std::string FirstLine(const char* file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
  return line;
}

std::string HostName() {
#if defined(__unix__) || defined(__APPLE__)
  // The zeroed buffer and the length one short of its size keep the name terminated even if
  // gethostname cuts it at 255 characters.
  char name[256] = {};
  if (gethostname(name, sizeof(name) - 1) == 0) return name;
#endif
  return "";
}

std::string MachineId() {
  // An empty std::function tests false, so clearing the replacement brings back the file and host
  // name lookups.
  if (const MachineIdSource& source = Replacement()) return source();
  std::string id = FirstLine("/etc/machine-id");
  if (id.empty()) id = FirstLine("/var/lib/dbus/machine-id");
  if (id.empty()) id = HostName();
  return id;
}

std::string Architecture() {
#if defined(__unix__) || defined(__APPLE__)
  utsname u{};
  if (uname(&u) == 0) return u.machine;
#endif
  return "";
}

std::string RandomSaltHex() {
  std::random_device device;
  std::string bytes(16, '\0');
  for (char& b : bytes) b = static_cast<char>(device() & 0xff);
  return ToHex(bytes);
}

// Guards FromHex, whose std::stoi throws on text that does not start with a hex digit. Uppercase
// digits are refused too.
bool IsSaltHex(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Hex digits back to bytes; `hex` is known to be well formed.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// A stored salt that fails IsSaltHex is replaced like a missing one, which changes the identifier.
// The salt made without a store is never written to one installed later, so the identifier can
// change then as well.
std::string Salt() {
  if (!PlayerPrefs::Installed()) {
    static const std::string forThisRun = RandomSaltHex();
    static bool warned = false;
    if (!warned) log::Warn("No preferences store: the device identifier holds for this run only");
    warned = true;
    return forThisRun;
  }
  std::string salt = PlayerPrefs::GetString(kDeviceIdSaltKey);
  if (IsSaltHex(salt)) return salt;
  salt = RandomSaltHex();
  PlayerPrefs::SetString(kDeviceIdSaltKey, salt);
  PlayerPrefs::Save();
  return salt;
}

}  // namespace

std::string DeviceModel() {
  std::string vendor = FirstLine("/sys/devices/virtual/dmi/id/sys_vendor");
  std::string product = FirstLine("/sys/devices/virtual/dmi/id/product_name");
  // A vendor without a product is dropped in favour of the "Desktop" form.
  if (!product.empty()) return vendor.empty() ? product : vendor + " " + product;
  const std::string arch = Architecture();
  return arch.empty() ? "Desktop" : "Desktop " + arch;
}

std::string OperatingSystem() {
#if defined(__unix__) || defined(__APPLE__)
  utsname u{};
  if (uname(&u) == 0) return std::string(u.sysname) + " " + u.release;
#endif
  return SDL_GetPlatform();
}

std::string DeviceUniqueIdentifier() { return Sha256Hex(FromHex(Salt()) + MachineId()); }

void SetMachineIdSource(MachineIdSource source) { Replacement() = std::move(source); }

}  // namespace engine
