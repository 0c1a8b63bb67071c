// An SDK's event: a small multicast delegate. A subscriber keeps the token Add gave it and removes
// its handler by that token (removing a token that is not subscribed does nothing), so "remove,
// then add" always leaves exactly one subscription.
//
// Raise calls the handlers in the order they were added, on a copy of the list: a handler may add
// or remove handlers (its own included) without upsetting the call in progress. A handler removed
// during a Raise is not called from then on; one added during a Raise waits for the next.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine::sdk {

using EventToken = uint64_t;  // 0: no subscription

template <class... Args>
class SdkEvent {
 public:
  using Handler = std::function<void(Args...)>;

  EventToken Add(Handler handler) {
    const EventToken token = ++lastToken_;
    slots_.push_back(std::make_shared<Slot>(Slot{token, std::move(handler), false}));
    return token;
  }
  void Remove(EventToken token) {
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
      if ((*it)->token == token) {
        (*it)->removed = true;
        slots_.erase(it);
        return;
      }
    }
  }
  void Clear() {
    for (auto& s : slots_) s->removed = true;
    slots_.clear();
  }
  size_t count() const { return slots_.size(); }

  // Calls every handler. The SDKs raise their events only from the SDK system's frame work;
  // tests call this directly to drive event orders by hand.
  void Raise(Args... args) const {
    const auto slots = slots_;
    for (const auto& s : slots) {
      if (!s->removed && s->handler) s->handler(args...);
    }
  }

 private:
  struct Slot {
    EventToken token;
    Handler handler;
    bool removed = false;  // the handler may be running: it is kept, only skipped
  };
  std::vector<std::shared_ptr<Slot>> slots_;
  EventToken lastToken_ = 0;
};

}  // namespace engine::sdk
