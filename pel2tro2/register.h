// The export's routines reached by name from expression strings (and from the maintenance
// prompt), as the suite's runtime lets any public routine be called.
#pragma once

namespace pel2tro2 {

void registerExportRoutines();
// The function table of the program tolvo: the export's routines and the whole tools module
// it carries for the suite's host programs.
void registerProgramRoutines();

// While a step runs it hands its own state, by the state's type, to the routines it calls
// by name (GET_ZETA() inside the sales walk works on the walk's Ventas); outside the step
// there is none, as its private variables would not exist. A nested hand-over restores the
// outer one.
template <class State>
class Handover {
 public:
  explicit Handover(State& state) : prev_(current_) { current_ = &state; }
  ~Handover() { current_ = prev_; }
  Handover(const Handover&) = delete;
  Handover& operator=(const Handover&) = delete;

  // The state of the step running; nullptr when none is.
  static State* current() { return current_; }

 private:
  static inline State* current_ = nullptr;
  State* prev_;
};

}  // namespace pel2tro2
