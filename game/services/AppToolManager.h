// AppToolManager: the phone's own tools as the game uses them: a support e-mail that carries a
// ticket id (every id created is kept in the store, "SupportTicketIDs"), local notifications and a
// native alert dialog.
#pragma once

#include "engine/core/component.h"
#include "engine/device/date_time.h"

#include <cstdint>
#include <string>

namespace pinflick {

class AppToolManager : public engine::Component {
 public:
  static inline engine::Ref<AppToolManager> instance;
  // Consonants and the digits 2 to 9: nothing a reader could mistake for another character.
  static constexpr const char* kTicketAlphabet = "QWRTYPSDFGHJKLZXVCBNM23456789";

  std::string ticketId;

  void Awake() override { instance = this; }

  // Creates a ticket id, records it, and opens the e-mail composer to `email` with a subject and an
  // HTML body that carry it, with `secretMsg` and the device's facts escaped.
  void EmailNewSupportTicket(const std::string& appName, const std::string& email, const std::string& secretMsg);
  void AddSupportTicketToPrefs();
  // One notification `nextSpan` from now, when that is more than a minute.
  void SetLocalNotifications(const std::string& name, const std::string& msg, engine::TimeSpan nextSpan);
  void ClearLocalNotifications();
  void ShowDialog(const std::string& title, const std::string& msg, const std::string& button);
  engine::TimeSpan GetTimeToNextSpin() { return {}; }
  static bool NotificationsRequireUserAuthorisation() { return false; }
  void RequestNotificationPermission() {}

  // A ticket id from the generator seeded with `seed`: three groups of five characters of the
  // alphabet joined by "-".
  static std::string MakeTicketId(int32_t seed);
  // The seed of a ticket made at `now`: the low 32 bits, as a signed number, of the file time of
  // `now` plus 4733 days.
  static int32_t TicketSeed(engine::UtcTime now);
  // The e-mail's HTML body for a ticket.
  static std::string TicketBody(const std::string& ticket, const std::string& os, const std::string& device,
                                const std::string& secretMsg);
};

void RegisterAppToolManager();

}  // namespace pinflick
