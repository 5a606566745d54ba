// The handling bench: every vehicle built as the gameplay scene builds it, driven through the
// standard manoeuvres (bench/handling_manoeuvres.h), printed as one Markdown table, one line
// per vehicle, the units in the header. The work is spread over child processes (one task
// of one vehicle each); every run is deterministic, so the table is the same for any --jobs.
//
//   handling [--jobs=N] [--vehicles=A,B,...] [--quick] [--assist=off|light|strong]
//            [--baseline-cost=PROBE] [--cost-rounds=N]
//
// --quick drives a small driver grid (a smoke run); --assist gives every car that drift
// assist instead of the scene's (the player's setting); --baseline-cost names another tree's
// handling_cost_bench, which is then run in turn with this tree's own, --cost-rounds times,
// for the step-cost column (bench/handling.sh builds it for a commit).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/handling_manoeuvres.h"
#include "bench/handling_rig.h"
#include "content/vehicles.h"
#include "tests/support/wall_sweep.h"

namespace {

using namespace handling;

constexpr std::array<float, 3> kTargets{20, 30, 40};

enum Task { Basics = 0, Walls, Pd20, Pd30, Pd40, Keys20, Keys30, Keys40, kTasks };

struct Result {
  int vehicle = 0, task = 0;
  float v[8] = {};
  int runs = 0, held = 0;
};

Result run_task(int vehicle, int task, bool quick) {
  Result r{vehicle, task, {}, 0, 0};
  if (task == Basics) {
    const Acceleration a = accelerate(vehicle);
    const Skidpad s = skidpad(vehicle);
    const ThrottleAuthority t = throttle_authority(vehicle);
    r.v[0] = a.to_100_s;
    r.v[1] = a.top_kmh;
    r.v[2] = braking_distance(vehicle);
    r.v[3] = s.max_g;
    r.v[4] = s.understeer;
    r.v[5] = s.limit_build_deg;
    r.v[6] = t.slip_deg;
    r.v[7] = t.speed_change;
    // The lane change needs the top speed: a second result line carries it.
    return r;
  }
  if (task == Walls) {
    // The walls' own sweep (tests/support/wall_sweep.h): every wall kind of the map at 1.1x
    // the garage's top speed, head-on and at angles; v[kind] counts the passes.
    test::WallSweep sweep;
    for (const test::WallShot& shot : sweep.standard_shots(vehicle)) {
      ++r.runs;
      if (sweep.shoot(shot).passed) {
        ++r.held;
        r.v[static_cast<int>(shot.kind)] += 1;
      }
    }
    return r;
  }
  const float target = kTargets[static_cast<std::size_t>((task - Pd20) % 3)];
  const DriftHold h =
      task < Keys20 ? drift_hold_pd(vehicle, target, quick) : drift_hold_keys(vehicle, target, quick);
  r.runs = h.runs;
  r.held = h.held;
  r.v[0] = h.speed_change;
  return r;
}

// Runs every (vehicle, task) pair on up to jobs child processes; each child writes its
// Result to a pipe.
std::vector<Result> run_all(const std::vector<int>& vehicles, int jobs, bool quick) {
  struct Job {
    int vehicle, task;
  };
  std::vector<Job> todo;
  // The long drift grids first, so the short tasks fill the gaps at the end.
  for (int task = kTasks - 1; task >= 0; --task)
    for (int v : vehicles) todo.push_back({v, task});
  std::vector<Result> out;
  std::map<pid_t, int> running;  // pid -> read end
  std::size_t next = 0;
  while (next < todo.size() || !running.empty()) {
    while (next < todo.size() && static_cast<int>(running.size()) < jobs) {
      int fd[2];
      if (pipe(fd) != 0) {
        std::perror("handling: pipe");
        std::exit(1);
      }
      const Job j = todo[next++];
      const pid_t pid = fork();
      if (pid == 0) {
        close(fd[0]);
        Result r = run_task(j.vehicle, j.task, quick);
        if (j.task == Basics) {
          Result lane = r;
          lane.task = kTasks;
          lane.v[0] = lane_change(j.vehicle, r.v[1]);
          (void)!write(fd[1], &r, sizeof r);
          (void)!write(fd[1], &lane, sizeof lane);
        } else {
          (void)!write(fd[1], &r, sizeof r);
        }
        close(fd[1]);
        _exit(0);
      }
      close(fd[1]);
      running[pid] = fd[0];
    }
    int status = 0;
    const pid_t done = wait(&status);
    if (done < 0) break;
    const auto it = running.find(done);
    if (it == running.end()) continue;
    Result r;
    while (read(it->second, &r, sizeof r) == static_cast<ssize_t>(sizeof r)) out.push_back(r);
    close(it->second);
    running.erase(it);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "handling: a task failed (status %d)\n", status);
      std::exit(1);
    }
    std::fprintf(stderr, ".");
  }
  std::fprintf(stderr, "\n");
  return out;
}

// Per vehicle, the median over rounds of each probe's per-vehicle figure; the probes run in
// turn, ours first, so both see the same machine.
std::map<int, std::pair<double, double>> step_costs(const std::string& ours, const std::string& base,
                                                    const std::vector<int>& vehicles, int rounds) {
  std::string list;
  for (int v : vehicles) list += (list.empty() ? "" : ",") + std::to_string(v);
  std::map<int, std::vector<double>> a, b;
  for (int r = 0; r < rounds; ++r)
    for (int which = 0; which < 2; ++which) {
      const std::string cmd = (which ? base : ours) + " --vehicles=" + list;
      FILE* p = popen(cmd.c_str(), "r");
      if (!p) continue;
      int v = 0;
      double us = 0;
      while (std::fscanf(p, "vehicle %d us %lf\n", &v, &us) == 2) (which ? b : a)[v].push_back(us);
      if (pclose(p) != 0) std::fprintf(stderr, "handling: %s failed\n", cmd.c_str());
    }
  auto med = [](std::vector<double> v) {
    if (v.empty()) return std::nan("");
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::map<int, std::pair<double, double>> out;
  for (int v : vehicles) out[v] = {med(a[v]), med(b[v])};
  return out;
}

std::string fmt(const char* f, float v) {
  if (std::isnan(v)) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, f, static_cast<double>(v));
  return buf;
}

std::string share(int held, int runs) {
  if (runs == 0) return "-";
  return std::to_string(static_cast<int>(std::lround(100.0 * held / runs)));
}

}  // namespace

int main(int argc, char** argv) {
  int jobs = 6, rounds = 5;
  bool quick = false;
  std::string baseline;
  std::vector<int> vehicles;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--jobs=", 0) == 0)
      jobs = std::max(1, std::atoi(a.c_str() + 7));
    else if (a == "--quick")
      quick = true;
    else if (a == "--assist=off")
      set_assist(0);
    else if (a == "--assist=light")
      set_assist(1);
    else if (a == "--assist=strong")
      set_assist(2);
    else if (a.rfind("--baseline-cost=", 0) == 0)
      baseline = a.substr(16);
    else if (a.rfind("--cost-rounds=", 0) == 0)
      rounds = std::max(1, std::atoi(a.c_str() + 14));
    else if (a.rfind("--vehicles=", 0) == 0) {
      for (const char* p = a.c_str() + 11; *p;) {
        vehicles.push_back(std::atoi(p));
        while (*p && *p != ',') ++p;
        if (*p == ',') ++p;
      }
    } else {
      std::fprintf(stderr,
                   "usage: handling [--jobs=N] [--vehicles=A,B] [--quick] [--assist=off|light|strong] "
                   "[--baseline-cost=PROBE] [--cost-rounds=N]\n");
      return 2;
    }
  }
  const std::vector<content::VehicleData> fleet = content::load_vehicles();
  if (vehicles.empty())
    for (int v = 0; v < static_cast<int>(fleet.size()); ++v) vehicles.push_back(v);
  for (int v : vehicles)
    if (v < 0 || v >= static_cast<int>(fleet.size())) {
      std::fprintf(stderr, "handling: no vehicle %d\n", v);
      return 2;
    }

  const std::vector<Result> results = run_all(vehicles, jobs, quick);
  std::map<int, std::pair<double, double>> costs;
  if (!baseline.empty()) {
    const auto self = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "handling_cost_bench";
    costs = step_costs(self.string(), baseline, vehicles, rounds);
  } else {
    for (int v : vehicles) costs[v] = {step_cost_us(v, 2000), std::nan("")};
  }

  std::printf(
      "| vehicle | class | 0-100 km/h s | top km/h (%% of garage) | 100-0 km/h m | skidpad g | understeer "
      "deg/g | "
      "limit builds over deg | PD hold %% at 20/30/40 deg | PD held km/h/s | keys hold %% at 20/30/40 deg | "
      "keys held km/h/s | throttle authority deg, km/h/s | lane change s | wall passes | physics step us%s "
      "|\n",
      baseline.empty() ? "" : " (x baseline)");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  int wall_passes = 0, wall_shots = 0;
  int pd_runs[2] = {}, pd_held[2] = {}, key_runs[2] = {}, key_held[2] = {};
  std::vector<double> ratios;
  for (int v : vehicles) {
    const content::VehicleData& d = fleet[static_cast<std::size_t>(v)];
    Result basics, lane, walls;
    Result drift[6];
    for (const Result& r : results) {
      if (r.vehicle != v) continue;
      if (r.task == Basics)
        basics = r;
      else if (r.task == kTasks)
        lane = r;
      else if (r.task == Walls)
        walls = r;
      else
        drift[r.task - Pd20] = r;
    }
    const std::string& cls = d.handling_class;
    const int group = cls == "drift" ? 0 : 1;
    std::string pd, keys;
    std::vector<float> pd_dv, key_dv;
    for (int i = 0; i < 3; ++i) {
      pd += (i ? "/" : "") + share(drift[i].held, drift[i].runs);
      keys += (i ? "/" : "") + share(drift[3 + i].held, drift[3 + i].runs);
      pd_runs[group] += drift[i].runs, pd_held[group] += drift[i].held;
      key_runs[group] += drift[3 + i].runs, key_held[group] += drift[3 + i].held;
      if (!std::isnan(drift[i].v[0])) pd_dv.push_back(drift[i].v[0]);
      if (!std::isnan(drift[3 + i].v[0])) key_dv.push_back(drift[3 + i].v[0]);
    }
    auto mid = [](std::vector<float> x) {
      if (x.empty()) return kNone;
      std::sort(x.begin(), x.end());
      return x[x.size() / 2];
    };
    const auto [ours, base] = costs[v];
    std::string cost = fmt("%.1f", static_cast<float>(ours));
    if (!std::isnan(base) && base > 0) {
      cost += " (" + fmt("%.2f", static_cast<float>(ours / base)) + ")";
      ratios.push_back(ours / base);
    }
    const float top = basics.v[1];
    wall_passes += walls.held, wall_shots += walls.runs;
    const std::string wall = std::to_string(walls.held) + " of " + std::to_string(walls.runs);
    std::printf(
        "| %s | %s | %s | %s (%s) | %s | %s | %s | %s | %s | %s | %s | %s | %s, %s | %s | %s | %s |\n",
        d.name.c_str(), cls.c_str(), fmt("%.1f", basics.v[0]).c_str(), fmt("%.0f", top).c_str(),
        fmt("%.0f", 100 * top / d.handling.top_speed_kmh).c_str(), fmt("%.0f", basics.v[2]).c_str(),
        fmt("%.2f", basics.v[3]).c_str(), fmt("%.1f", basics.v[4]).c_str(), fmt("%.1f", basics.v[5]).c_str(),
        pd.c_str(), fmt("%+.1f", mid(pd_dv)).c_str(), keys.c_str(), fmt("%+.1f", mid(key_dv)).c_str(),
        fmt("%+.1f", basics.v[6]).c_str(), fmt("%+.1f", basics.v[7]).c_str(),
        std::isnan(lane.v[0]) ? ">10" : fmt("%.1f", lane.v[0]).c_str(), wall.c_str(), cost.c_str());
  }
  std::printf(
      "\nDrift hold, PD driver: %d of %d runs held for the drift class (%s %%), %d of %d for the others (%s "
      "%%).\n",
      pd_held[0], pd_runs[0], share(pd_held[0], pd_runs[0]).c_str(), pd_held[1], pd_runs[1],
      share(pd_held[1], pd_runs[1]).c_str());
  std::printf(
      "Drift hold, keys: %d of %d runs held for the drift class (%s %%), %d of %d for the others (%s %%).\n",
      key_held[0], key_runs[0], share(key_held[0], key_runs[0]).c_str(), key_held[1], key_runs[1],
      share(key_held[1], key_runs[1]).c_str());
  std::printf(
      "Wall sweep: %d passes in %d shots at 1.1x each vehicle's garage top speed into every wall kind of the "
      "map.\n",
      wall_passes, wall_shots);
  if (!ratios.empty()) {
    std::sort(ratios.begin(), ratios.end());
    std::printf("Physics step against the baseline: median ratio %.2f over %zu vehicles, %d rounds each.\n",
                ratios[ratios.size() / 2], ratios.size(), rounds);
  }
  return 0;
}
