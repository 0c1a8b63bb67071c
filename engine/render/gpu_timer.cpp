/*
 * Moves each query set round a loop: BeginFrame takes it from free_, Begin and End fill it,
 * EndFrame queues it in inFlight_, and Collect reads it and returns it to free_. Between those
 * calls current_ and open_ hold the state, -1 meaning none. Init has to succeed first; until then
 * the pool is empty and the other calls do nothing.
 */
#include "engine/render/gpu_timer.h"

#include <SDL2/SDL.h>

#include <string_view>

namespace engine {
namespace {

// GL_EXT_disjoint_timer_query's names (the extension's header is not part of GLES 3's).
constexpr GLenum kTimeElapsed = 0x88BF;
constexpr GLenum kGpuDisjoint = 0x8FBB;
using GetQueryObjectUi64 = void(GL_APIENTRYP)(GLuint id, GLenum pname, GLuint64* params);
GetQueryObjectUi64 g_getQueryObjectUi64 = nullptr;

bool HasExtension(std::string_view name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (ext && name == ext) return true;
  }
  return false;
}

// Reading the flag clears it: a true answer covers every query since the last read.
bool Disjoint() {
  GLint disjoint = 0;
  glGetIntegerv(kGpuDisjoint, &disjoint);
  return disjoint != 0;
}

}  // namespace

GpuTimer::~GpuTimer() {
  if (!ready_) return;
  for (Set& s : sets_) glDeleteQueries(kPasses, s.queries.data());
}

bool GpuTimer::Init() {
  if (ready_) return true;
  if (!HasExtension("GL_EXT_disjoint_timer_query")) return false;
  g_getQueryObjectUi64 = reinterpret_cast<GetQueryObjectUi64>(SDL_GL_GetProcAddress("glGetQueryObjectui64vEXT"));
  if (!g_getQueryObjectUi64) return false;
  for (int i = 0; i < kSets; ++i) {
    glGenQueries(kPasses, sets_[static_cast<size_t>(i)].queries.data());
    free_.push_back(i);
  }
  // Clears a flag raised before the first query, which would otherwise discard the first results.
  Disjoint();
  ready_ = true;
  return true;
}

void GpuTimer::BeginFrame() {
  current_ = -1;
  if (!ready_ || free_.empty()) return;
  current_ = free_.front();
  free_.pop_front();
  sets_[static_cast<size_t>(current_)].used = 0;
}

void GpuTimer::Begin(ProfileRow row) {
  const int pass = static_cast<int>(row);
  // GL allows one elapsed-time query open at a time, so a pass begun inside another is left
  // untimed. Rows from kPasses up have no query.
  if (current_ < 0 || open_ >= 0 || pass >= kPasses) return;
  Set& s = sets_[static_cast<size_t>(current_)];
  if (s.used & (1u << pass)) return;
  glBeginQuery(kTimeElapsed, s.queries[static_cast<size_t>(pass)]);
  s.used |= 1u << pass;
  open_ = pass;
}

void GpuTimer::End() {
  if (open_ < 0) return;
  glEndQuery(kTimeElapsed);
  open_ = -1;
}

void GpuTimer::EndFrame() {
  // Closes a pass left open, so that its query has ended before the set is queued.
  End();
  if (current_ < 0) return;
  if (sets_[static_cast<size_t>(current_)].used) {
    inFlight_.push_back(current_);
  } else {
    free_.push_back(current_);
  }
  current_ = -1;
}

bool GpuTimer::Done(const Set& set) const {
  // Asks only the highest pass begun, which stands for the whole set as long as passes are begun
  // in row order. With used at binary 00101, passes 4 and 3 are skipped and pass 2 answers.
  for (int pass = kPasses - 1; pass >= 0; --pass) {
    if (!(set.used & (1u << pass))) continue;
    GLuint available = 0;
    glGetQueryObjectuiv(set.queries[static_cast<size_t>(pass)], GL_QUERY_RESULT_AVAILABLE, &available);
    return available != 0;
  }
  return true;
}

void GpuTimer::Collect(FrameProfile& profile) {
  if (!ready_) return;
  results_.clear();
  while (!inFlight_.empty() && Done(sets_[static_cast<size_t>(inFlight_.front())])) {
    Set& s = sets_[static_cast<size_t>(inFlight_.front())];
    for (int pass = 0; pass < kPasses; ++pass) {
      if (!(s.used & (1u << pass))) continue;
      GLuint64 nanoseconds = 0;
      g_getQueryObjectUi64(s.queries[static_cast<size_t>(pass)], GL_QUERY_RESULT, &nanoseconds);
      results_.emplace_back(static_cast<ProfileRow>(pass), static_cast<double>(nanoseconds) * 1e-9);
    }
    free_.push_back(inFlight_.front());
    inFlight_.pop_front();
  }
  // The flag is read after the results so that it covers them all. With no results it stays
  // unread, keeping a clock jump on record for the queries still in flight.
  if (results_.empty() || Disjoint()) return;
  for (const auto& [row, seconds] : results_) profile.Add(row, seconds);
}

}  // namespace engine
