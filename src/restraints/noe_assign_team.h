// The processes that share the network of one assign command (see
// noe_assign.h). In the parallel build they are the MPI processes, all of
// which run the command; in the one-process build the process itself and,
// when the language variable nproc asks for more, nproc - 1 subprocesses
// forked for the network search and the iterations. Each member searches
// the paths of its share of the entries and computes their network factors;
// after each step the members exchange what they computed, so that every
// member holds the same values whatever their number. Inside a parallel
// loop, where the processes run different passes, the command runs alone.
#pragma once

#include <string>
#include <vector>

namespace quarn::noe_team {

class Team {
 public:
  Team() = default;
  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;
  ~Team();

  // Forms the team of the processes the run asks for (see above); in the
  // one-process build the subprocesses start here and return from it as
  // members of rank 1.., the process as rank 0. When a subprocess cannot
  // be started the team is smaller.
  void start();

  int size() const { return size_; }
  int rank() const { return rank_; }
  // A member forked for this command (it must end with leave).
  bool subprocess() const { return forked_ && rank_ > 0; }
  // The member that prints (rank 0).
  bool speaks() const { return rank_ == 0; }

  // Every member gives its part; all receive the parts of all members in
  // rank order. False when a member failed or the transfer broke.
  bool exchange(const std::string& mine, std::vector<std::string>& all);

  // A forked member ends here, with exit status 0 (ok) or 1.
  [[noreturn]] void leave(bool ok);

  // Ends the team: the process waits for its subprocesses.
  void finish();

 private:
  int size_ = 1, rank_ = 0;
  bool forked_ = false;
  std::vector<int> up_, down_;  // rank 0: per member r >= 1 the pipes from and to it; a member: its own two
  std::vector<int> pids_;       // rank 0: the subprocesses
  void (*old_pipe_)(int) = nullptr;
  bool ignoring_pipe_ = false;
};

// Raw values in a part and back (the parts are byte strings).
void put_doubles(std::string& part, const std::vector<double>& values);
std::vector<double> get_doubles(const std::string& part);

}  // namespace quarn::noe_team
