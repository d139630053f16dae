// Whether the server is overloaded, judged at every tick of the transport from two signals: how late the
// tick fired (the threads run behind) and how busy the threads were over the last short window (they are
// about to). While overloaded the hub refuses new joins; the games under way keep the cores.
#pragma once

struct MyOverloadWatch {
  // The thresholds (MyServerLimits: --overload-lag-ms, --overload-busy, --admit-busy) and the threads sharing
  // the CPU time.
  MyOverloadWatch(double lagMs, double busyRatio, int threads, double admitBusy = 0);
  // One tick at `now` (seconds), `lateMs` after it was due, with the process's CPU seconds so far and the
  // games in play (past their start delay, before the end of their game time). True when the state changed.
  bool Tick(double now, double lateMs, double cpuSeconds, long gamesInPlay = 0);

  bool isOverloaded = false;
  double busy = 0;            // CPU time over wall time and threads, over the last whole window
  double overloadStart = -1;  // when the current overload began
  long overloadSeconds = 0;   // whole seconds overloaded so far
  const char* why = "";       // "late" or "busy": what started the current overload
  // The games the threads can carry at --admit-busy, judged from the games in play and how busy they keep
  // the threads; 0: no judgement yet (too few games, or threads nearly idle), so no limit.
  long gameBudget = 0;

 private:
  double lagMs, busyRatio, admitBusy;
  int threads;
  double lastSignal = -1e9, windowStart = -1, windowCpu = 0, counted = 0;
};
