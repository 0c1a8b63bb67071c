/*
 * Wraps the device's e-mail, notification and dialog services for the game. A support request
 * flows from the clock through TicketSeed and MakeTicketId into ticketId, which is stored in the
 * preferences and then written into the subject and body of the e-mail. The notification calls do
 * nothing when that service does not exist.
 */
#include "game/services/AppToolManager.h"

#include "engine/core/log.h"
#include "engine/data/registry.h"
#include "engine/device/device_facts.h"
#include "engine/device/dialog.h"
#include "engine/device/email.h"
#include "engine/device/notifications.h"
#include "engine/store/player_prefs.h"

#include <cstring>
#include <random>

namespace pinflick {

namespace {
const std::string kRule(58, '-');
}

int32_t AppToolManager::TicketSeed(engine::UtcTime now) {
  const int64_t fileTime = engine::ToFileTimeUtc(now + std::chrono::hours(24 * 4733));
  // Going through uint32_t keeps the low 32 bits, and the top one becomes the sign: 0xFFFFFFFF
  // gives -1.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(fileTime) & 0xFFFFFFFFu));
}

std::string AppToolManager::MakeTicketId(int32_t seed) {
  std::mt19937 random(static_cast<uint32_t>(seed));
  const size_t letters = std::strlen(kTicketAlphabet);
  // Both bounds are inclusive, hence letters - 1: the 29 characters give indexes 0 to 28. The
  // standard fixes the generator's output but not the distribution's, so one seed may give
  // different ids under different standard libraries.
  std::uniform_int_distribution<size_t> pick(0, letters - 1);
  std::string id;
  for (int group = 0; group < 3; ++group) {
    if (group > 0) id += '-';
    for (int i = 0; i < 5; ++i) id += kTicketAlphabet[pick(random)];
  }
  return id;
}

std::string AppToolManager::TicketBody(const std::string& ticket, const std::string& os, const std::string& device,
                                       const std::string& secretMsg) {
  // Everything that does not come from this code is escaped: the body is HTML.
  return kRule + "<br>This is your Ticket ID. Do not remove this.<br>TICKET ID: " + ticket +
         "<br>Operating System:" + engine::HtmlEscape(os) + " Device:" + engine::HtmlEscape(device) + "<br>[" +
         engine::HtmlEscape(secretMsg) + "]<br><br>Please describe your issue below:<br>" + kRule + "<br>";
}

void AppToolManager::EmailNewSupportTicket(const std::string& appName, const std::string& email,
                                           const std::string& secretMsg) {
  // Must be set before AddSupportTicketToPrefs, which takes the id from this member.
  ticketId = MakeTicketId(TicketSeed(engine::DeviceClock::UtcNow()));
  // Recorded before the player sees the e-mail, whether or not it is ever sent.
  AddSupportTicketToPrefs();
  const std::string subject = appName + " Support Ticket: " + ticketId;
  const std::string body = TicketBody(ticketId, engine::OperatingSystem(), engine::DeviceModel(), secretMsg);
  engine::OpenEmail(email, subject, body, true);
}

void AppToolManager::AddSupportTicketToPrefs() {
  engine::log::Debug("AddSupportTicketToPrefs:{}", ticketId);
  const std::string old = engine::PlayerPrefs::GetString("SupportTicketIDs", "");
  // Appends to a comma-separated list without looking for duplicates: "A" followed by "B" is
  // stored as "A,B", and calling this twice for one ticket lists it twice.
  engine::PlayerPrefs::SetString("SupportTicketIDs", old.empty() ? ticketId : old + "," + ticketId);
  engine::PlayerPrefs::Save();
}

void AppToolManager::SetLocalNotifications(const std::string& name, const std::string& msg, engine::TimeSpan nextSpan) {
  const double seconds = nextSpan.TotalSeconds();
  // Exactly 60 seconds is still refused. Above that the fraction is cut off, so 90.9 seconds is
  // scheduled as 90.
  if (seconds <= 60.0) return;
  if (engine::LocalNotifications::Exists()) {
    engine::LocalNotifications::Get().Schedule(name, msg, static_cast<double>(static_cast<int64_t>(seconds)));
  }
}

void AppToolManager::ClearLocalNotifications() {
  if (engine::LocalNotifications::Exists()) engine::LocalNotifications::Get().ClearAll();
}

void AppToolManager::ShowDialog(const std::string& title, const std::string& msg, const std::string& button) {
  engine::ShowDialog(title, msg, button);
}

void RegisterAppToolManager() { engine::TypeRegistry::Get().Register<AppToolManager>("AppToolManager"); }

}  // namespace pinflick
