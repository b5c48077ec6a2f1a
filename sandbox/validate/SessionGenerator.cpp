#include "SessionGenerator.h"

#include <climits>
#include <random>

#include "PaletteModel.h"

namespace vek_validate {

namespace {

// Colours equally far from two reference colours, none nearer: the
// midpoints of pairs whose channels add up to even numbers.
const std::vector<vek_model::Rgb>& TiePoints() {
  static const std::vector<vek_model::Rgb> points = [] {
    auto distance = [](const vek_model::Rgb& a, const vek_model::Rgb& b) {
      return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
    };
    std::vector<vek_model::Rgb> found;
    const auto* colors = vek_model::kReferenceColors;
    for (int i = 0; i < vek_model::kReferenceColorCount; ++i)
      for (int j = i + 1; j < vek_model::kReferenceColorCount; ++j) {
        vek_model::Rgb m{colors[i].r + colors[j].r, colors[i].g + colors[j].g, colors[i].b + colors[j].b};
        if (m.r % 2 || m.g % 2 || m.b % 2) continue;
        m = {m.r / 2, m.g / 2, m.b / 2};
        int d = distance(m, colors[i]);
        bool nearer = false;
        for (int k = 0; k < vek_model::kReferenceColorCount && !nearer; ++k) nearer = distance(m, colors[k]) < d;
        if (!nearer) found.push_back(m);
      }
    return found;
  }();
  return points;
}

constexpr int kMaxWindows = 3, kMaxComponents = 6, kMaxContainers = 3, kMaxNodes = 7, kMaxLateTypes = 2;

class Generator {
public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  std::vector<std::string> Session(int length) {
    if (Chance(8)) Emit(Chance(2) ? "setenv PSD_NO_RESERVE_CACHE 1" : "setenv PSD_NO_RESERVE_CACHE");
    bool exits = Chance(3);
    while (static_cast<int>(lines_.size()) < length - (exits ? 1 : 0)) Step();
    lines_.resize(static_cast<std::size_t>(length - (exits ? 1 : 0)));
    if (exits) Emit("exit");
    return lines_;
  }

private:
  int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  bool Chance(int oneIn) { return Below(oneIn) == 0; }
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
  }
  void Emit(std::string line) { lines_.push_back(std::move(line)); }

  std::string Window() {
    if (windows_.empty() || (static_cast<int>(windows_.size()) < kMaxWindows && Chance(8))) OpenNew();
    return Pick(windows_);
  }
  std::string Component() {
    if (components_.empty() || (static_cast<int>(components_.size()) < kMaxComponents && Chance(6))) NewComponent();
    return Pick(components_);
  }
  std::string ComponentOrNull() { return Chance(10) ? "null" : Component(); }
  std::string ComponentList(int most) {
    int n = 1 + Below(most);
    std::string list;
    for (int i = 0; i < n; ++i) list.append(i ? "," : "").append(ComponentOrNull());
    return list;
  }

  void OpenNew() {
    std::string name = std::string("w") + std::to_string(windows_.size() + 1);
    windows_.push_back(name);
    Emit(std::string("open ") + name + Refusals());
  }
  std::string Refusals() {
    if (!Chance(6)) return "";
    static const char* const words[] = {"access", "behavior", "customization"};
    std::string list;
    for (const char* w : words)
      if (Chance(2)) list.append(list.empty() ? "" : ",").append(w);
    return list.empty() ? " refuse=access" : std::string(" refuse=") + list;
  }
  void NewComponent() {
    std::string name = std::string("a") + std::to_string(components_.size() + 1);
    components_.push_back(name);
    std::string line = std::string("component ") + name;
    if (!Chance(3)) line += std::string(" plm=P") + std::to_string(1 + Below(4));
    if (Chance(7)) line += " redraw=no";
    if (Chance(9)) line += " resolvable=no";
    Emit(line);
  }
  std::string Container() {
    if (containers_.empty() || (static_cast<int>(containers_.size()) < kMaxContainers && Chance(6))) NewContainer();
    return Pick(containers_);
  }
  void NewContainer() {
    std::string name = std::string("c") + std::to_string(containers_.size() + 1);
    std::string in;
    int n = Chance(8) ? 0 : 1 + Below(2);
    for (int i = 0; i < n; ++i) in.append(i ? "," : "").append(Window());
    containers_.push_back(name);
    Emit(std::string("container ") + name + (in.empty() ? "" : std::string(" in=") + in));
  }
  std::string Node() {
    if (nodes_.empty() || (static_cast<int>(nodes_.size()) < kMaxNodes && Chance(3))) NewNode();
    return Pick(nodes_);
  }
  void NewNode() {
    static const std::vector<std::string> icons = {"I_Part", "I_Product", "I_Other"};
    std::string in = Chance(10) ? "none" : Container();
    std::string object = Chance(10) ? "none" : Component();
    std::string name = std::string("n") + std::to_string(nodes_.size() + 1);
    std::string line = std::string("node ") + name + std::string(" icon=") + Pick(icons) + std::string(" in=") + in +
                       std::string(" object=") + object;
    if (!nodes_.empty() && Chance(3)) line += std::string(" parent=") + Pick(nodes_);
    nodes_.push_back(name);
    Emit(line);
  }

  int Channel() {
    switch (Below(12)) {
      case 0:
        return INT_MIN;
      case 1:
        return INT_MAX;
      case 2:
        return -1 - Below(300);
      case 3:
        return 256 + Below(300);
      default:
        return Below(256);
    }
  }
  // A colour: any channels, a reference colour, or one step from one (ties included).
  std::vector<int> Colour() {
    if (Chance(4) && !TiePoints().empty()) {
      const vek_model::Rgb& t = Pick(TiePoints());
      return {t.r, t.g, t.b};
    }
    if (Chance(3)) {
      const vek_model::Rgb& c = vek_model::kReferenceColors[Below(vek_model::kReferenceColorCount)];
      return {c.r + Below(3) - 1, c.g + (Chance(2) ? 0 : Below(65) - 32), c.b + Below(3) - 1};
    }
    return {Channel(), Channel(), Channel()};
  }
  void Color() {
    std::string w = Window();
    if (Chance(20)) return Emit(std::string("color ") + w + " list=null");
    int n = Below(5);
    std::string line = std::string("color ") + w;
    std::vector<std::string> used;
    for (int i = 0; i < n; ++i) {
      std::string object = !used.empty() && Chance(6) ? Pick(used) : ComponentOrNull();
      used.push_back(object);
      std::vector<int> values = Colour();
      values.push_back(Below(256));
      int keep = Chance(8) ? Below(4) : 4;  // fewer values make the arrays unequal
      line += std::string(" ") + object;
      for (int k = 0; k < keep; ++k)
        line.append(k ? "," : ":").append(std::to_string(values[static_cast<std::size_t>(k)]));
    }
    Emit(line);
  }

  void Display() {
    std::string n = Node();
    switch (Below(5)) {
      case 0:
        return Emit(std::string("display ") + n + std::string(" list=") + (Chance(4) ? "none" : ComponentList(3)));
      case 1:
        return Emit(std::string("display ") + n + std::string(" single=") + ComponentOrNull());
      default:
        return Emit(std::string("display ") + n);
    }
  }

  std::string Texts(int n, const std::vector<std::string>& choices) {
    if (n == 0) return "none";
    std::string list;
    for (int i = 0; i < n; ++i) list.append(i ? "," : "").append(Pick(choices));
    // A single empty text would read as an empty word.
    return list.empty() ? "alice" : list;
  }
  void Write() {
    static const std::vector<std::string> statuses = {"true", "false", "", "TRUE"};
    int n = Below(4);
    std::string list;
    for (int i = 0; i < n; ++i) list.append(i ? "," : "").append(ComponentOrNull());
    if (n == 0) list = "none";
    int nu = Chance(8) ? Below(4) : n, ns = Chance(8) ? Below(4) : n;
    std::string line = std::string(Chance(2) ? "write " : "write-or-reset ") + list + std::string(" users=") +
                       Texts(nu, {"alice", "bob"}) + std::string(" statuses=") + Texts(ns, statuses);
    if (line.rfind("write-or-reset", 0) == 0) line += Chance(3) ? " set=0" : " set=1";
    Emit(line);
  }

  void Step() {
    switch (Below(27)) {
      case 0:
        return Emit(Chance(3) ? "layout none" : "layout new");
      case 1:
        return OpenNew(), void();
      case 2:
        return Emit(std::string("open ") + Window() + Refusals());
      case 3:
        return Emit(std::string("close ") + Window());
      case 4:
        return Emit(std::string("focus ") + (Chance(5) ? std::string("none") : Window()));
      case 5:
      case 6:
        return Emit(std::string("register ") + Window());
      case 7:
        return Emit(std::string("unregister ") + Window());
      case 8:
        return Emit(std::string("unload ") + Component());
      case 9:
        return NewNode();
      case 10:
      case 11:
      case 12:
        return Color();
      case 13:
        return Emit(std::string("reset ") + Window());
      case 14:
      case 15:
        return Emit(std::string("draw ") + Window());
      case 16:
        return Display();
      case 17:
        return Emit(std::string(Chance(2) ? "lock " : "unlock ") + ComponentList(3) +
                    " by=" + (Chance(2) ? "alice" : "bob"));
      case 18:
        return Emit("redeliver");
      case 19:
        return Emit(std::string("refresh ") + ComponentList(2));
      case 20:
        return Emit("end-transaction");
      case 21:
      case 22:
        return Emit(std::string("read ") + ComponentOrNull());
      case 23:
        return Write();
      case 24: {
        static const std::vector<std::string> quadrants = {"North", "East", "South", "West", "Up", "north"};
        std::string q = Pick(quadrants);
        return Emit(std::string("activate ") + q + std::string(" Q_") + q + std::string("_") +
                    std::to_string(Below(9)));
      }
      case 25: {
        // The empty identifier is the bare command.
        static const std::vector<std::string> ids = {"Q_North_1",   "Q_South_x", "pre_West_suf", "Q_East", "a__b",
                                                     "noseparator", "_East_",    "x_Up_y",       ""};
        const std::string& id = Pick(ids);
        return Emit(id.empty() ? std::string("refresh-compass") : std::string("refresh-compass ") + id);
      }
      default: {
        std::string t = std::string("t") + std::to_string(1 + Below(kMaxLateTypes + 1));
        if (Chance(2)) return Emit(std::string("late-type ") + t + (Chance(3) ? " rendering=no" : ""));
        return Emit(std::string("check-type ") + t);
      }
    }
  }

  std::mt19937_64 rng_;
  std::vector<std::string> lines_;
  std::vector<std::string> windows_, components_, containers_, nodes_;
};

}  // namespace

std::vector<std::string> GenerateSession(std::uint64_t seed, int length) { return Generator(seed).Session(length); }

std::uint64_t SessionSeed(std::uint64_t runSeed, std::uint64_t index) {
  // splitmix64 of the pair: neighbouring sessions get unrelated streams.
  std::uint64_t z = runSeed + 0x9E3779B97F4A7C15ull * (index + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace vek_validate
