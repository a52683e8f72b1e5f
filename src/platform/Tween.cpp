/*
 * Steps tweens and sequences through time. Each frame TweenManager::Update gives every running
 * top-level tween its time step; Advance turns that into a loop count and a position, and MoveTo
 * renders them and fires callbacks. A sequence is a tween whose Render seeks its items and drives
 * child tweens through GotoNested, so the manager skips tweens that have a parent. Callbacks may
 * call back in: busy_ marks a tween in mid-step, and a completion or restart asked for then waits
 * in pending_. A kill only sets a flag; Compact drops the tween later.
 */
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/Log.h"
#include "platform/TweenCore.h"

namespace pb {

namespace detail {

// ---- TweenBase ------------------------------------------------------------------------------

float TweenBase::Fraction(float pos, int loopIndex) const {
    // A zero duration leaves nothing to divide by, so the tween stands at its end: 1, or 0 on an
    // odd yoyo loop, which runs backwards.
    bool backwards = loopType_ == LoopType::Yoyo && (loopIndex & 1);
    float lin = duration_ > 0.f ? Directed(pos, loopIndex) / duration_ : (backwards ? 0.f : 1.f);
    return ease_ == Ease::Linear ? lin : ease::Evaluate(ease_, lin, overshoot_, period_);
}

void TweenBase::FireSlow(TweenCallback& cb, const char* what) {
    // Moved out so the callback may replace itself (or be dropped) while it runs.
    TweenCallback f = std::move(cb);
    // A moved-from std::function has an unspecified state, so the slot is emptied by hand; the
    // test at the end relies on it.
    cb = nullptr;
    try {
        f();
    } catch (const std::exception& e) {
        log::Error("tween {} callback failed: {}", what, e.what());
    } catch (...) {
        log::Error("tween {} callback failed with an unknown exception", what);
    }
    // A slot still empty means the callback installed no successor, so the old one goes back and
    // can fire again on a later loop. If it did set a new one, that one stays.
    if (!cb) cb = std::move(f);
}

// Must be called from inside a catch block: the bare throw below raises the current exception
// again to learn its type, and with none in flight it would end the program. A setter that fails
// every frame is logged once per tween.
void TweenBase::LogSetterFailure(const char* what) {
    if (failedSetterLogged_) return;
    failedSetterLogged_ = true;
    try {
        throw;
    } catch (const std::exception& e) {
        log::Error("tween {} failed: {}", what, e.what());
    } catch (...) {
        log::Error("tween {} failed with an unknown exception", what);
    }
}

// An exception that leaves a step skips the lines that clear busy_, so that is done here. The
// queued request is dropped too, so a tween that just failed is not rendered again by a waiting
// completion or restart.
void TweenBase::AbortAfterFailure() {
    busy_ = false;
    pending_ = Pending::None;
    DoKill(false);
}

// The default refuses; FromImpl turns the false into a warning. A tween type that can run from a
// value overrides this.
bool TweenBase::MakeFrom(bool) { return false; }

// Runs on the first movement, not at creation, so a delay has passed or been skipped by then. The
// flag is set before Startup, so nothing called from there can start the tween twice.
void TweenBase::EnsureStarted() {
    if (started_) return;
    started_ = true;
    Startup();
    Fire(&Callbacks::start, "OnStart");
}

// The one place where time moves: renders loop ends that were passed, the new position, and
// fires the callbacks in the order step, update, step-complete, complete.
void TweenBase::MoveTo(int newLoops, float newPos, bool done) {
    busy_ = true;
    EnsureStarted();
    if (!killed_) {
        // Moving back, as when a sequence seeks a child backwards, renders only the new position
        // and fires no step callbacks for the loops it crosses.
        bool forward = newLoops > completedLoops_ || (newLoops == completedLoops_ && newPos >= pos_);
        if (forward) {
            int from = completedLoops_;
            // A time jump over many loops shows only the last ones.
            if (newLoops - from > 3) from = newLoops - 2;
            // With 2 loops done and 10 reached, from becomes 8: only loops 8 and 9 are rendered
            // and the six before them fire no OnStepComplete. Jumps of up to three loops are
            // played in full. killed_ is tested after each call, as a setter or callback may kill
            // the tween.
            for (int i = from; i < newLoops && !killed_; ++i) {
                // The final loop end leaves the loop early. Its OnStepComplete has to come after
                // OnUpdate, further down, and OnLoopWrap must not run, or a finished sequence
                // would jump back to its start.
                bool last = done && i == newLoops - 1;
                Render(duration_, i);
                if (killed_ || last) break;
                Fire(&Callbacks::stepComplete, "OnStepComplete");
                if (killed_) break;
                OnLoopWrap(i + 1);
            }
            completedLoops_ = newLoops;
            pos_ = newPos;
            if (!done && !killed_) Render(pos_, completedLoops_);
        } else {
            completedLoops_ = newLoops;
            pos_ = newPos;
            Render(pos_, completedLoops_);
        }
        if (!killed_) Fire(&Callbacks::update, "OnUpdate");
        if (!killed_) {
            // complete_ is set before the callbacks, so they already see a finished tween, and a
            // Complete call from one of them does nothing.
            if (done && !complete_) {
                complete_ = true;
                Fire(&Callbacks::stepComplete, "OnStepComplete");
                if (!killed_) Fire(&Callbacks::complete, "OnComplete");
            } else if (!done) {
                // A child sought back from its end counts as running again, so it can complete and
                // fire OnComplete on the next pass.
                complete_ = false;
            }
        }
    }
    // Cleared before RunPending; otherwise DoComplete and DoRestart would see a busy tween and
    // queue themselves again instead of acting.
    busy_ = false;
    if (pending_ != Pending::None) RunPending();
}

void TweenBase::RunPending() {
    // The request is taken out before it runs, because the action may fire callbacks that queue a
    // new one, and clearing afterwards would lose it.
    Pending p = pending_;
    pending_ = Pending::None;
    switch (p) {
        case Pending::None: break;
        case Pending::Complete: DoComplete(); break;
        case Pending::KillComplete: DoKill(true); break;
        case Pending::Restart: DoRestart(true); break;
        case Pending::RestartNoDelay: DoRestart(false); break;
    }
}

void TweenBase::Advance(float dt) {
    if (killed_ || !playing_ || complete_ || parent_) return;
    // The time scale is applied before the delay is counted, so at scale 2 a delay of 1 second
    // passes in half a second.
    dt *= timeScale_;
    if (!(dt > 0.f)) dt = 0.f;  // also drops NaN
    if (delayElapsed_ < delay_) {
        delayElapsed_ += dt;
        if (delayElapsed_ < delay_) return;
        // Only the time beyond the delay moves the tween. With a delay of 0.5, 0.4 already waited
        // and a step of 0.3, 0.2 is left over and the tween starts 0.2 in.
        dt = delayElapsed_ - delay_;
        delayElapsed_ = delay_;
    }
    if (duration_ <= 0.f) {
        // With no length there is nothing to loop over, so even an endless tween (loops_ of -1)
        // finishes here in one step.
        MoveTo(std::max(loops_, 1), 0.f, true);
    } else if (started_ && pos_ + dt < duration_) {
        // Most frames of most tweens: a step inside the current loop.
        busy_ = true;
        // Only a started tween gets here, since the first step needs MoveTo to run Startup and
        // OnStart. No loop end is crossed, so loop counts and completion stay as they are.
        pos_ += dt;
        Render(pos_, completedLoops_);
        if (!killed_) Fire(&Callbacks::update, "OnUpdate");
        busy_ = false;
        if (pending_ != Pending::None) RunPending();
        return;
    } else {
        int n = completedLoops_;
        double p = static_cast<double>(pos_) + dt;
        if (p >= duration_) {
            // With a duration of 2, a position of 1.5 and a step of 5, p is 6.5 and k is 3: three
            // loops end and the new position is 0.5.
            double k = std::floor(p / duration_);
            // A tiny duration can give a quotient too large for an int, so it is bounded before
            // the cast.
            k = std::min(k, 1e6);
            n += static_cast<int>(k);
            p -= k * duration_;
            // Rounding in the subtraction can leave a value just under zero.
            if (p < 0) p = 0;
        }
        bool done = loops_ >= 0 && n >= loops_;
        if (done) {
            n = loops_;
            // A finished tween stores position 0 and loops_ completed loops. MoveTo shows the end
            // by rendering the last loop at full duration, and Elapsed makes up for the stored 0.
            p = 0;
        }
        MoveTo(n, static_cast<float>(p), done);
    }
    // complete_ is read again after MoveTo because an OnComplete callback may have restarted the
    // tween or appended to a finished sequence; it then lives on.
    if (!killed_ && complete_ && autoKill_) DoKill(false);
}

// Takes an absolute time from the child's start, not a step. With a duration of 1 and 3 loops,
// 2.25 is loop 2 at 0.25, and 3 is the end. It ignores delay and auto-kill, since the parent
// sequence holds the offset and decides when the child dies.
void TweenBase::GotoNested(float t) {
    if (killed_) return;
    if (duration_ <= 0.f) {
        if (!complete_) MoveTo(std::max(loops_, 1), 0.f, true);
        return;
    }
    t = std::max(t, 0.f);
    int n = static_cast<int>(std::floor(t / duration_));
    float p = t - static_cast<float>(n) * duration_;
    bool done = loops_ >= 0 && n >= loops_;
    if (done) {
        n = loops_;
        p = 0.f;
    }
    // The float subtraction can land slightly outside the loop, so the position is clamped before
    // rendering.
    MoveTo(n, std::clamp(p, 0.f, duration_), done);
}

void TweenBase::DoComplete() {
    if (killed_ || complete_) return;
    if (busy_) {
        // A request already waiting is kept: a queued kill with completion includes this one, and
        // a queued restart is not replaced.
        if (pending_ == Pending::None) pending_ = Pending::Complete;
        return;
    }
    delayElapsed_ = delay_;
    // Endless loops end with the current loop.
    int target = loops_ < 0 ? completedLoops_ + 1 : std::max(loops_, 1);
    // An endless tween with 4 loops done gets target 5, so loop index 4 is played to its end. With
    // 3 loops set and 1 done, the target is 3.
    MoveTo(target, 0.f, true);
    if (!killed_ && complete_ && autoKill_ && !parent_) DoKill(false);
}

void TweenBase::DoKill(bool complete) {
    if (killed_) return;
    // Completing needs a whole step, so in mid-step it is queued. A plain kill takes effect at
    // once, and the killed_ tests in the running step stop it there.
    if (complete && !complete_) {
        if (busy_) {
            pending_ = Pending::KillComplete;
            return;
        }
        DoComplete();
        // DoComplete has already killed the tween if it auto-kills; going on would fire OnKill
        // twice.
        if (killed_) return;
    }
    // Set before the children and OnKill are handled, so a callback that kills this tween again
    // returns at the top. The object stays in the manager's list until Compact, which keeps the
    // indexes of a running Update steady.
    killed_ = true;
    playing_ = false;
    pending_ = Pending::None;
    KillChildren();
    if (mgr_) mgr_->MarkDirty();
    Fire(&Callbacks::kill, "OnKill");
}

// The parent's path to its children. It does not mark the manager dirty, because the parent's own
// kill does that and a child leaves the manager's list once it is nested.
void TweenBase::KillNested() {
    if (killed_) return;
    killed_ = true;
    playing_ = false;
    KillChildren();
    Fire(&Callbacks::kill, "OnKill");
}

void TweenBase::DoRestart(bool includeDelay) {
    if (killed_) return;
    if (busy_) {
        // Unlike a completion, a restart replaces whatever request is waiting, so the last restart
        // asked for in a step wins.
        pending_ = includeDelay ? Pending::Restart : Pending::RestartNoDelay;
        return;
    }
    completedLoops_ = 0;
    pos_ = 0.f;
    complete_ = false;
    playing_ = true;
    delayElapsed_ = includeDelay ? 0.f : delay_;
    // A tween that has not started has shown nothing to undo. started_ stays set, so a restart
    // does not run Startup or OnStart again. busy_ guards Rewind because a sequence's rewind
    // drives its children, whose callbacks may call back in.
    if (started_) {
        busy_ = true;
        Rewind();
        busy_ = false;
        RunPending();
    }
}

// ---- SequenceCore ---------------------------------------------------------------------------

const char* SequenceCore::RefuseReason(const std::shared_ptr<TweenBase>& t) const {
    // Returns null when the tween may be added, otherwise the text for the log.
    if (killed_) return "the sequence is killed";
    if (!t || t->killed_) return "the tween is killed";
    if (t->parent_) return "the tween is in a sequence already";
    if (t->started_) return "the tween has started";
    if (t->mgr_ != mgr_) return "the tween belongs to another manager";
    // Walks from this sequence outwards. The outermost sequence has no parent_, so the test above
    // lets it through; adding it here would make a ring that owns itself and recurses without end.
    for (const TweenBase* p = this; p; p = p->parent_) {
        if (p == t.get()) return "a sequence cannot hold itself";
    }
    return nullptr;
}

bool SequenceCore::AddTween(float at, const std::shared_ptr<TweenBase>& t, const char* how) {
    if (const char* why = RefuseReason(t)) {
        log::Warn("Sequence.{} ignored: {}", how, why);
        return false;
    }
    if (t->loops_ < 0) {
        log::Warn("Sequence.{}: an endless tween inside a sequence plays once", how);
        // An endless tween has no end from which to work out where the item stops and how long the
        // sequence is.
        t->loops_ = 1;
    }
    float oldEnd = duration_;
    Item it;
    it.tween = t;
    // The child's delay becomes part of its offset and is then zeroed, as GotoNested knows no
    // delay. Added at 1 with a delay of 0.5 and a span of 2, the item runs from 1.5 to 3.5 and the
    // sequence lasts at least 3.5.
    it.at = std::max(at, 0.f) + t->delay_;
    it.span = t->Span();
    t->delay_ = 0.f;
    t->delayElapsed_ = 0.f;
    t->parent_ = this;
    // Makes the manager's next Compact drop the child from its own list; from here on the item's
    // shared pointer keeps it alive.
    if (mgr_) mgr_->MarkDirty();
    // Stored without the delay, so a tween joined next counts its own delay from the same point.
    lastStart_ = std::max(at, 0.f);
    duration_ = std::max(duration_, it.at + it.span);
    items_.push_back(std::move(it));
    Extended(oldEnd);
    return true;
}

void SequenceCore::AddCallback(float at, TweenCallback cb) {
    float oldEnd = duration_;
    Item it;
    it.callback = std::move(cb);
    it.at = std::max(at, 0.f);
    lastStart_ = it.at;
    // A callback placed past the end lengthens the sequence; otherwise time would not reach it.
    duration_ = std::max(duration_, it.at);
    items_.push_back(std::move(it));
    Extended(oldEnd);
}

void SequenceCore::AddInterval(float seconds) {
    float oldEnd = duration_;
    // No item is stored for a gap. A Join that follows starts where the gap begins, not where it
    // ends.
    lastStart_ = duration_;
    duration_ += std::max(seconds, 0.f);
    Extended(oldEnd);
}

void SequenceCore::ShiftAll(float by) {
    by = std::max(by, 0.f);
    for (Item& it : items_) it.at += by;
    duration_ += by;
    lastStart_ = 0.f;
}

// A kept sequence that had finished plays on into what was just added.
void SequenceCore::Extended(float oldEnd) {
    // Completion left completedLoops_ at 1 and pos_ at 0, so both are rewritten. A sequence that
    // finished at 2 and gains a second resumes at 2 and plays to 3. With more than one loop it
    // stays finished.
    if (complete_ && !killed_ && loops_ == 1 && duration_ > oldEnd) {
        complete_ = false;
        completedLoops_ = 0;
        pos_ = oldEnd;
    }
}

void SequenceCore::CollectTargets(PointerSet& ts) const {
    ts.insert(target_);
    for (const Item& it : items_)
        if (it.tween) it.tween->CollectTargets(ts);
}

bool SequenceCore::HasTargetIn(const PointerSet& ts) const {
    if (ts.contains(target_)) return true;
    for (const Item& it : items_) {
        if (it.tween && it.tween->HasTargetIn(ts)) return true;
    }
    return false;
}

// One matching child, however deep, is enough. KillTarget therefore ends the whole sequence, not
// just that child.
bool SequenceCore::HasTargetDeep(const void* t) const {
    if (target_ == t) return true;
    for (const Item& it : items_) {
        if (it.tween && it.tween->HasTargetDeep(t)) return true;
    }
    return false;
}

void SequenceCore::Render(float pos, int loopIndex) {
    float local = Directed(pos, loopIndex);
    // The ease bends the sequence's own clock, so an ease that dips moves time backwards within a
    // loop. That is why the seek direction comes from lastLocal_ and not from the loop's
    // direction.
    if (ease_ != Ease::Linear && duration_ > 0.f)
        local = ease::Evaluate(ease_, local / duration_, overshoot_, period_) * duration_;
    if (local >= lastLocal_) SeekForward(local);
    else SeekBackward(local);
}

// Items are visited by index and re-read after every call: callbacks may append to this
// sequence (reallocating items_) or kill it.
void SequenceCore::SeekForward(float local) {
    float prev = lastLocal_;
    lastLocal_ = local;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i].tween) {
            float at = items_[i].at;
            // The window excludes prev and includes local: a callback at 1 fires on the step from
            // 0.8 to 1.2 and not on the next. After a rewind prev is -1, which lets a callback at
            // 0 fire.
            if (at > prev && at <= local && items_[i].callback) {
                // Moved to a local because the callback may append items, and a reallocation would
                // move the function while it runs. It goes back afterwards, by index, so the next
                // loop can fire it.
                TweenCallback f = std::move(items_[i].callback);
                items_[i].callback = nullptr;
                try {
                    f();
                } catch (const std::exception& e) {
                    log::Error("tween sequence callback failed: {}", e.what());
                } catch (...) {
                    log::Error("tween sequence callback failed with an unknown exception");
                }
                if (!items_[i].callback) items_[i].callback = std::move(f);
            }
        } else {
            Item& it = items_[i];
            if (local < it.at) continue;
            float ct = std::min(local - it.at, it.span);
            // A finished child stays at its span, so later steps skip it here and its setter and
            // OnUpdate are not called again.
            if (ct == it.lastT) continue;
            // Written before the call, since GotoNested can run callbacks that grow items_ and
            // leave this reference dangling. The child pointer stays good, as the tween itself
            // does not move.
            it.lastT = ct;
            TweenBase* child = it.tween.get();
            child->GotoNested(ct);
        }
        if (killed_) return;
    }
}

// Backwards the items go in reverse, so that where items overlap the earliest one is shown.
void SequenceCore::SeekBackward(float local) {
    lastLocal_ = local;
    for (size_t i = items_.size(); i-- > 0;) {
        Item& it = items_[i];
        // Callback items fire only on the way forward, so the backward half of a yoyo leaves them
        // out. Both seeks store times from 0 up, so a negative lastT marks a child not reached
        // yet, with nothing to take back.
        if (!it.tween || it.lastT < 0.f) continue;
        float ct = std::clamp(local - it.at, 0.f, it.span);
        if (ct == it.lastT) continue;
        it.lastT = ct;
        TweenBase* child = it.tween.get();
        child->GotoNested(ct);
        if (killed_) return;
    }
}

void SequenceCore::OnLoopWrap(int newLoop) {
    if (loopType_ == LoopType::Yoyo) {
        // After a backward loop time stands at 0. Setting it below 0 lets a callback at 0 fire
        // again as the next forward loop begins. After a forward loop nothing changes, because the
        // next one runs back from the end.
        if ((newLoop & 1) == 0) lastLocal_ = -1.f;
        return;
    }
    // The other loop types start over: the children are first taken back to their start values,
    // last item first, and then the clock goes below 0 for the callbacks at 0.
    SeekBackward(0.f);
    lastLocal_ = -1.f;
}

void SequenceCore::Rewind() {
    SeekBackward(0.f);
    lastLocal_ = -1.f;
}

void SequenceCore::KillChildren() {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].tween) {
            // The copy holds the child and the index keeps the loop valid if an OnKill callback
            // adds an item to this sequence.
            std::shared_ptr<TweenBase> c = items_[i].tween;
            c->KillNested();
        }
    }
}

}  // namespace detail

// ---- Handles --------------------------------------------------------------------------------

using detail::TweenBase;

std::shared_ptr<TweenBase> TweenRef::Lock() const { return core_.lock(); }

namespace {

const TweenBase* Root(const TweenBase* t) {
    while (t->parent_) t = t->parent_;
    return t;
}

// Control of a nested tween belongs to its sequence.
bool Controllable(const std::shared_ptr<TweenBase>& c, const char* what) {
    // An empty handle or a killed tween is passed over silently; only a nested tween is worth a
    // warning.
    if (!c || c->killed_) return false;
    if (c->parent_) {
        log::Warn("Tween.{} ignored: the tween is inside a sequence", what);
        return false;
    }
    return true;
}

}  // namespace

bool TweenRef::IsActive() const {
    auto c = Lock();
    return c && !c->killed_;
}

bool TweenRef::IsPlaying() const {
    auto c = Lock();
    if (!c || c->killed_ || c->complete_) return false;
    // A nested tween has no say of its own here: pausing or finishing the outermost sequence
    // decides for everything in it.
    const TweenBase* r = Root(c.get());
    return r->playing_ && !r->complete_ && !r->killed_;
}

bool TweenRef::IsComplete() const {
    auto c = Lock();
    return c && c->complete_;
}

bool TweenRef::IsNested() const {
    auto c = Lock();
    return c && c->parent_;
}

float TweenRef::Elapsed(bool includeLoops) const {
    auto c = Lock();
    if (!c) return 0.f;
    if (includeLoops) return c->ElapsedTotal();
    // A completed tween has position 0 stored, so its full length is reported instead.
    return c->complete_ ? c->duration_ : c->pos_;
}

float TweenRef::Duration(bool includeLoops) const {
    auto c = Lock();
    if (!c) return 0.f;
    if (!includeLoops) return c->duration_;
    // -1 stands for endless. Three loops of 0.5 give 1.5; the delay is not counted.
    return c->loops_ < 0 ? -1.f : c->duration_ * static_cast<float>(c->loops_);
}

int TweenRef::CompletedLoops() const {
    auto c = Lock();
    return c ? c->completedLoops_ : 0;
}

void TweenRef::Kill(bool complete) {
    auto c = Lock();
    if (Controllable(c, "Kill")) c->DoKill(complete);
}

void TweenRef::Complete() {
    auto c = Lock();
    if (Controllable(c, "Complete")) c->DoComplete();
}

void TweenRef::Pause() {
    auto c = Lock();
    if (Controllable(c, "Pause")) c->playing_ = false;
}

void TweenRef::Play() {
    auto c = Lock();
    if (Controllable(c, "Play")) c->playing_ = true;
}

void TweenRef::TogglePause() {
    auto c = Lock();
    if (Controllable(c, "TogglePause")) c->playing_ = !c->playing_;
}

void TweenRef::Restart(bool includeDelay) {
    auto c = Lock();
    if (Controllable(c, "Restart")) c->DoRestart(includeDelay);
}

void TweenRef::SetEaseImpl(Ease e, float overshootOrAmplitude, float period, bool) {
    if (auto c = Lock()) {
        c->ease_ = e;
        c->overshoot_ = overshootOrAmplitude;
        c->period_ = period;
    }
}

void TweenRef::SetDelayImpl(float d) {
    auto c = Lock();
    if (!c) return;
    // Once nested, the delay is already folded into the item's offset, so a new value would have
    // no effect on when the child starts.
    if (c->parent_) {
        log::Warn("Tween.SetDelay ignored: the tween is inside a sequence");
        return;
    }
    if (c->started_) {
        log::Warn("Tween.SetDelay ignored: the tween has started");
        return;
    }
    c->delay_ = std::max(d, 0.f);
    c->delayElapsed_ = 0.f;
}

void TweenRef::SetLoopsImpl(int loops, LoopType type) {
    auto c = Lock();
    if (!c) return;
    if (c->parent_) {
        log::Warn("Tween.SetLoops ignored: the tween is inside a sequence");
        return;
    }
    // Any negative count means endless and 0 is raised to 1, so loops_ is either -1 or at least 1.
    c->loops_ = loops < 0 ? -1 : std::max(loops, 1);
    c->loopType_ = type;
}

void TweenRef::SetUpdateImpl(bool unscaled) {
    if (auto c = Lock()) c->unscaled_ = unscaled;
}

void TweenRef::SetAutoKillImpl(bool autoKill) {
    if (auto c = Lock()) c->autoKill_ = autoKill;
}

void TweenRef::SetTargetImpl(const void* target) {
    if (auto c = Lock()) {
        c->target_ = target;
        // KillTarget gives up early on targets missing from this set, so a new target must be
        // entered at once. The previous one stays until the next Compact, which costs a search but
        // gives no wrong match.
        if (c->mgr_) c->mgr_->targets_.insert(target);
    }
}

void TweenRef::SetIdImpl(int id) {
    if (auto c = Lock()) c->id_ = id;
}

void TweenRef::SetRelativeImpl(bool relative) {
    if (auto c = Lock()) c->relative_ = relative;
}

void TweenRef::SetTimeScaleImpl(float scale) {
    // A scale of 0 holds the tween still, delay included; a negative one is raised to 0, so a
    // tween cannot be run backwards this way.
    if (auto c = Lock()) c->timeScale_ = std::max(scale, 0.f);
}

void TweenRef::FromImpl(bool relative) {
    auto c = Lock();
    if (!c) return;
    if (c->started_) {
        log::Warn("Tween.From ignored: the tween has started");
        return;
    }
    if (!c->MakeFrom(relative)) log::Warn("Tween.From ignored: only value tweens can run from a value");
}

void TweenRef::SetCallbackImpl(Slot slot, TweenCallback cb) {
    auto c = Lock();
    if (!c) return;
    switch (slot) {
        case Slot::Start: c->Cbs().start = std::move(cb); break;
        case Slot::Update: c->Cbs().update = std::move(cb); break;
        case Slot::StepComplete: c->Cbs().stepComplete = std::move(cb); break;
        case Slot::Complete: c->Cbs().complete = std::move(cb); break;
        case Slot::Kill: c->Cbs().kill = std::move(cb); break;
    }
}

namespace {

std::shared_ptr<detail::SequenceCore> AsSequence(const std::shared_ptr<TweenBase>& c) {
    // The check is what makes the static cast valid. The builder calls below do nothing when this
    // returns null.
    if (!c || !c->IsSequence()) return nullptr;
    return std::static_pointer_cast<detail::SequenceCore>(c);
}

}  // namespace

Sequence& Sequence::Append(const TweenRef& t) {
    if (auto s = AsSequence(Lock())) s->AddTween(s->End(), t.Lock(), "Append");
    return *this;
}

Sequence& Sequence::Prepend(const TweenRef& t) {
    auto s = AsSequence(Lock());
    auto c = t.Lock();
    if (!s) return *this;
    if (s->started_) {
        log::Warn("Sequence.Prepend ignored: the sequence has started");
        return *this;
    }
    // Checked before the shift, as AddTween would refuse only after the other items had moved and
    // leave an empty gap at the front.
    if (const char* why = s->RefuseReason(c)) {
        log::Warn("Sequence.Prepend ignored: {}", why);
        return *this;
    }
    // A delay of 0.5 and a span of 2 move the old items by 2.5, just where the new tween ends. An
    // endless tween counts as one loop, because AddTween is about to cut it to one.
    s->ShiftAll(c->delay_ + (c->loops_ < 0 ? c->duration_ : c->Span()));
    s->AddTween(0.f, c, "Prepend");
    return *this;
}

Sequence& Sequence::Join(const TweenRef& t) {
    // Joining leaves the last start where it was, so several Joins after one Append all begin
    // together with the appended tween.
    if (auto s = AsSequence(Lock())) s->AddTween(s->LastStart(), t.Lock(), "Join");
    return *this;
}

Sequence& Sequence::Insert(float atPosition, const TweenRef& t) {
    if (auto s = AsSequence(Lock())) s->AddTween(atPosition, t.Lock(), "Insert");
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (auto s = AsSequence(Lock())) s->AddInterval(seconds);
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    auto s = AsSequence(Lock());
    if (!s) return *this;
    if (s->started_) {
        log::Warn("Sequence.PrependInterval ignored: the sequence has started");
        return *this;
    }
    s->ShiftAll(seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback cb) {
    if (auto s = AsSequence(Lock())) s->AddCallback(s->End(), std::move(cb));
    return *this;
}

Sequence& Sequence::InsertCallback(float atPosition, TweenCallback cb) {
    if (auto s = AsSequence(Lock())) s->AddCallback(atPosition, std::move(cb));
    return *this;
}

// ---- TweenManager ---------------------------------------------------------------------------

namespace {
TweenManager* gCurrent = nullptr;
}

TweenManager* TweenManager::Current() { return gCurrent; }
void TweenManager::SetCurrent(TweenManager* manager) { gCurrent = manager; }

TweenManager::TweenManager() = default;

TweenManager::~TweenManager() {
    // The global pointer does not own the manager, so it is cleared here, unless another manager
    // has taken its place.
    if (gCurrent == this) gCurrent = nullptr;
}

void TweenManager::Compact() {
    // Nested tweens go too, as their sequence holds them now. Update calls this before and after
    // its loop, not within it, since erasing would shift the tweens being walked.
    std::erase_if(active_, [](const std::shared_ptr<TweenBase>& t) { return t->killed_ || t->parent_; });
    dirty_ = false;
    // The targets of the tweens still here (and of those they hold).
    targets_.clear();
    // SetTargetImpl only adds to the set, so rebuilding it here is how targets of finished tweens
    // leave it.
    for (auto* list : {&active_, &pending_})
        for (const auto& t : *list)
            if (!t->killed_) t->CollectTargets(targets_);
}

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
    if (updating_) {
        log::Error("TweenManager.Update called from inside a tween callback; ignored");
        return;
    }
    // Gathered kills are applied before anything moves, so no tween is stepped for a target it
    // should already have lost.
    FlushKills();
    if (dirty_) Compact();
    updating_ = true;
    // New tweens go to pending_ meanwhile, so active_ does not move under this loop.
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        TweenBase* t = active_[i].get();
        if (t->killed_ || t->parent_ || t->complete_ || !t->playing_) continue;
        try {
            t->Advance(t->unscaled_ ? unscaledDeltaTime : deltaTime);
        } catch (const std::exception& e) {
            log::Error("tween step failed: {}", e.what());
            // A tween that throws is killed and the loop goes on, so one failure does not stop the
            // others.
            t->AbortAfterFailure();
        } catch (...) {
            log::Error("tween step failed with an unknown exception");
            t->AbortAfterFailure();
        }
    }
    updating_ = false;
    if (!pending_.empty()) {
        // Tweens created by callbacks join after the loop and get their first step on the next
        // Update.
        active_.insert(active_.end(), std::make_move_iterator(pending_.begin()),
                       std::make_move_iterator(pending_.end()));
        pending_.clear();
    }
    if (dirty_) Compact();
}

template <class F>
int TweenManager::ForEachTop(const void* target, F&& f) {
    // Kills gathered earlier have to land first, or f would see and count tweens already due to
    // die. While gathering is on they are left to pile up.
    if (!gather_) FlushKills();
    // Indexes, not iterators: f may run callbacks that create tweens.
    int count = 0;
    for (auto* list : {&active_, &pending_}) {
        const size_t n = list->size();
        // n leaves out tweens that f's callbacks add to the list; the second test covers a list
        // that gets shorter.
        for (size_t i = 0; i < n && i < list->size(); ++i) {
            // The copy keeps the tween alive and in reach even if a callback makes the list
            // reallocate.
            std::shared_ptr<TweenBase> t = (*list)[i];
            if (t->killed_ || t->parent_) continue;
            if (f(t)) ++count;
        }
    }
    (void)target;
    return count;
}

int TweenManager::KillAll(bool complete) {
    return ForEachTop(nullptr, [&](const std::shared_ptr<TweenBase>& t) {
        t->DoKill(complete);
        return true;
    });
}

int TweenManager::KillTarget(const void* target, bool complete) {
    if (!targets_.contains(target)) return 0;  // no tween has it (a room's objects, mostly)
    // While gathering, a plain kill is only noted and reports 0. One that completes first is
    // carried out at once, as it must still show its end values.
    if (gather_ && !complete) {
        soon_.push_back(target);
        return 0;
    }
    return ForEachTop(target, [&](const std::shared_ptr<TweenBase>& t) {
        if (!t->HasTargetDeep(target)) return false;
        t->DoKill(complete);
        return true;
    });
}

int TweenManager::KillId(int id, bool complete) {
    return ForEachTop(nullptr, [&](const std::shared_ptr<TweenBase>& t) {
        if (t->id_ != id) return false;
        t->DoKill(complete);
        return true;
    });
}

int TweenManager::CompleteTarget(const void* target) {
    return ForEachTop(target, [&](const std::shared_ptr<TweenBase>& t) {
        // Only the tween's own target counts, so a sequence with a matching child is left alone
        // here, though KillTarget would end it. Pausing and playing by target work the same way.
        if (t->target_ != target || t->complete_) return false;
        t->DoComplete();
        return true;
    });
}

int TweenManager::PauseTarget(const void* target) {
    return ForEachTop(target, [&](const std::shared_ptr<TweenBase>& t) {
        if (t->target_ != target || !t->playing_) return false;
        t->playing_ = false;
        return true;
    });
}

int TweenManager::PlayTarget(const void* target) {
    return ForEachTop(target, [&](const std::shared_ptr<TweenBase>& t) {
        if (t->target_ != target || t->playing_) return false;
        t->playing_ = true;
        return true;
    });
}

void TweenManager::FlushKills() {
    if (soon_.empty()) return;
    // A room torn down names tens of thousands of objects, the tweens only a few: the gathered
    // targets are those some tween was given (KillTargetSoon), hashed once here.
    soonHit_.clear();
    for (const void* p : soon_) soonHit_.insert(p);
    // Emptied before the kills, so an OnKill callback that leads back here does not walk the same
    // targets again.
    soon_.clear();
    const PointerSet& targets = soonHit_;
    for (auto* list : {&active_, &pending_}) {
        const size_t n = list->size();
        for (size_t i = 0; i < n && i < list->size(); ++i) {
            std::shared_ptr<TweenBase> t = (*list)[i];
            if (t->killed_ || t->parent_ || !t->HasTargetIn(targets)) continue;
            t->DoKill(false);
        }
    }
}

bool TweenManager::IsTweening(const void* target) const {
    // A query must not report a tween whose kill is waiting, so the gathered kills run first, even
    // from a const method.
    const_cast<TweenManager*>(this)->FlushKills();
    for (auto* list : {&active_, &pending_}) {
        for (const auto& t : *list) {
            // Paused and completed tweens do not count, whereas ActiveCount includes both. A
            // sequence answers for all its children.
            if (!t->killed_ && !t->parent_ && t->playing_ && !t->complete_ && t->HasTargetDeep(target)) return true;
        }
    }
    return false;
}

int TweenManager::ActiveCount() const {
    const_cast<TweenManager*>(this)->FlushKills();
    int n = 0;
    for (auto* list : {&active_, &pending_}) {
        for (const auto& t : *list) n += (!t->killed_ && !t->parent_) ? 1 : 0;
    }
    return n;
}

Tween TweenManager::To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                       float duration) {
    return Add(
        std::make_shared<detail::ValueTween<float>>(this, std::move(getter), std::move(setter), endValue, duration));
}

Tween TweenManager::To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 endValue,
                       float duration) {
    return Add(
        std::make_shared<detail::ValueTween<Vector2>>(this, std::move(getter), std::move(setter), endValue, duration));
}

Tween TweenManager::To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue,
                       float duration) {
    return Add(
        std::make_shared<detail::ValueTween<Vector3>>(this, std::move(getter), std::move(setter), endValue, duration));
}

Tween TweenManager::To(std::function<Color()> getter, std::function<void(Color)> setter, Color endValue,
                       float duration) {
    return Add(
        std::make_shared<detail::ValueTween<Color>>(this, std::move(getter), std::move(setter), endValue, duration));
}

Tween TweenManager::To(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter, Quaternion endValue,
                       float duration) {
    return Add(std::make_shared<detail::ValueTween<Quaternion>>(this, std::move(getter), std::move(setter), endValue,
                                                                duration));
}

Tween TweenManager::ToFill(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                           float duration) {
    // The end value is held to 0 to 1, so asking for 1.4 runs to 1.
    auto t = std::make_shared<detail::ValueTween<float>>(this, std::move(getter), std::move(setter), Clamp01(endValue),
                                                         duration);
    t->clamp01_ = true;
    return Add(std::move(t));
}

Tween TweenManager::ToAlpha(std::function<Color()> getter, std::function<void(Color)> setter, float endAlpha,
                            float duration) {
    auto get = [g = getter] { return g ? g().a : 0.f; };
    // The colour is read afresh on every call and only its alpha replaced, so another tween may
    // change red, green and blue meanwhile. The lambda above has to copy the getter, as this one
    // moves it away.
    auto set = [g = std::move(getter), s = std::move(setter)](float a) {
        if (!g || !s) return;
        Color c = g();
        c.a = a;
        s(c);
    };
    return Add(std::make_shared<detail::ValueTween<float>>(this, std::move(get), std::move(set), endAlpha, duration));
}

Tween TweenManager::DelayedCall(float delay, TweenCallback cb) {
    // The wait is the tween's delay and the call is its OnComplete. Killing it early drops the
    // call, completing it early makes the call at once, and a negative delay counts as 0.
    auto t = std::make_shared<detail::EmptyTween>(this);
    t->delay_ = std::max(delay, 0.f);
    t->Cbs().complete = std::move(cb);
    return Add(std::move(t));
}

Sequence TweenManager::CreateSequence() {
    auto s = std::make_shared<detail::SequenceCore>(this);
    // Taken before s is moved into the manager's list, which becomes the sole owner; the handle
    // returned does not keep the sequence alive.
    std::weak_ptr<TweenBase> w = s;
    (updating_ ? pending_ : active_).push_back(std::move(s));
    return Sequence(std::move(w));
}

}  // namespace pb
