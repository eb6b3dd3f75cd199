// Frame-cost benchmark: each level of both gameplay scenes run headless, the bus driving with
// full throttle, timing the engine step (physics, components, sequences) per frame; then, for the
// busiest level of each mode, the same frames next to a bare Bullet world cloned from the level's.
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "driving/Driving.h"
#include "driving/Street.h"
#include "driving/TrafficDriver.h"
#include "engine/Engine.h"
#include "engine/data/ClassRegistry.h"
#include "engine/data/LoadContext.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/front_end/LevelSelection.h"
#include "game/front_end/LevelSelection1.h"
#include "game/front_end/Mainmenu.h"

namespace {

using Clock = std::chrono::steady_clock;
// Simulated time per step, independent of how long the step really takes, so a run of N frames
// covers the same simulated time on a fast or a slow machine.
constexpr double kDt = 1.0 / 60.0;

// Reads the resident size from Linux's /proc. stol skips the blanks before the number and stops at
// the unit after it. Returns 0 when the file or the line is not there.
long rss_kb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Wall-clock time, so unlike cpu_us() it includes any time the thread spent waiting.
double us_since(Clock::time_point t0) { return std::chrono::duration<double, std::micro>(Clock::now() - t0).count(); }

// This thread's CPU time: on a shared, busy machine it leaves out the time the thread waited.
double cpu_us() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Stats {
  double mean = 0.0, p99 = 0.0, max = 0.0;
};

// Takes its own copy because it sorts. An empty list returns zeros before the division by its
// size.
Stats stats_of(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  for (double x : v) s.mean += x;
  s.mean /= static_cast<double>(v.size());
  std::sort(v.begin(), v.end());
  // The index stays below the size: 1200 samples give 1188, and a single sample gives 0.
  s.p99 = v[v.size() * 99 / 100];
  s.max = v.back();
  return s;
}

// Loads a gameplay scene at a level and tier and runs it past its build and any opening scene.
std::unique_ptr<engine::Engine> open_level(const std::filesystem::path& data, const char* scene, int level, int tier,
                                           double* load_ms) {
  // Comes before the level and tier are set, so that the reset cannot undo them. Both level
  // selections get the number, whichever of the two scenes is opened.
  engine::ClassRegistry::instance().reset_statics();
  LevelSelection1::LevelNo = level;
  LevelSelection::LevelNo = level;
  Mainmenu::camfar = tier;
  engine::EngineConfig cfg;
  cfg.data_dir = data;
  auto eng = std::make_unique<engine::Engine>(cfg);
  const auto t0 = Clock::now();
  eng->load_now(scene);
  // Times the load alone, not the steps that follow. Callers that do not need the figure pass
  // null.
  if (load_ms) *load_ms = us_since(t0) / 1000.0;
  // 240 steps, which is four simulated seconds.
  for (int i = 0; i < 60 * 4; ++i) eng->step(kDt);
  return eng;
}

// The nearest solid hit, passing through triggers and the caster's own body, as the engine casts.
struct SolidRay : btCollisionWorld::ClosestRayResultCallback {
  SolidRay(const btVector3& from, const btVector3& to, const btCollisionObject* ignore)
      : ClosestRayResultCallback(from, to), ignore_(ignore) {}
  // Replaces the base class's test without calling it, so filter groups play no part in these
  // casts. A null ignore_ excludes nothing.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return co != ignore_ && !(co->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }
  const btCollisionObject* ignore_;
};

// A bare Bullet world holding copies of every object of the engine's world: the same boxes and
// compounds, masses, flags, filter groups and poses. Before each step (untimed) it takes the
// engine's world as it is then: objects that came are copied in, those that went are dropped, the
// dynamic bodies take the engine's poses and velocities and the moved colliders their poses, so
// both worlds meet the same contacts. It keeps no pointer into the engine's world from one frame to
// the next but as a key, looked up only among the objects the engine's world holds at that moment.
class BareWorld {
 public:
  explicit BareWorld(const btDiscreteDynamicsWorld& src) {
    world_.setGravity(src.getGravity());
    world_.setForceUpdateAllAabbs(false);
    mirror(src);
  }
  ~BareWorld() {
    for (auto& [key, twin] : twins_) drop(twin);
  }
  BareWorld(const BareWorld&) = delete;
  BareWorld& operator=(const BareWorld&) = delete;

  void mirror(const btDiscreteDynamicsWorld& src) {
    ++generation_;
    moved_.clear();
    const btCollisionObjectArray& objects = src.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
      const btCollisionObject& from = *objects[i];
      auto it = twins_.find(&from);
      if (it != twins_.end() && it->second.shape != from.getCollisionShape()) {
        drop(it->second);  // a new object where a gone one was
        twins_.erase(it);
        it = twins_.end();
      }
      if (it == twins_.end()) it = twins_.emplace(&from, clone(from)).first;
      Twin& twin = it->second;
      twin.seen = generation_;
      if (const btRigidBody* body = btRigidBody::upcast(&from))
        copy_state(*body, *btRigidBody::upcast(twin.object.get()));
      else if (!(twin.object->getWorldTransform() == from.getWorldTransform())) {
        twin.object->setWorldTransform(from.getWorldTransform());
        moved_.push_back(twin.object.get());
      }
    }
    for (auto it = twins_.begin(); it != twins_.end();) {
      if (it->second.seen != generation_) {
        drop(it->second);
        it = twins_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // One step as the engine takes it: the moved colliders' boxes brought up to date, one internal
  // step, the same ray casts, and the contact manifolds read for overlaps.
  int step(double dt, const std::vector<engine::PhysicsWorld::RayCast>& rays) {
    for (btCollisionObject* o : moved_) world_.updateSingleAabb(o);
    const auto fdt = static_cast<btScalar>(dt);
    world_.stepSimulation(fdt, 0, fdt);
    world_.updateAabbs();
    int found = 0;
    for (const auto& r : rays) {
      auto it = twins_.find(static_cast<const btCollisionObject*>(r.ignore));
      const btVector3 from(r.from.x, r.from.y, r.from.z), to(r.to.x, r.to.y, r.to.z);
      SolidRay ray(from, to, it == twins_.end() ? nullptr : it->second.object.get());
      ray.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
      world_.rayTest(from, to, ray);
      found += ray.hasHit();
    }
    const int n = dispatcher_.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
      for (int k = 0; k < m->getNumContacts(); ++k)
        if (m->getContactPoint(k).getDistance() <= 0.0f) {
          ++found;
          break;
        }
    }
    return found;
  }

  int objects() const { return world_.getNumCollisionObjects(); }
  int bodies() const {
    int n = 0;
    for (const auto& [key, twin] : twins_) n += btRigidBody::upcast(twin.object.get()) != nullptr;
    return n;
  }

 private:
  struct Twin {
    std::unique_ptr<btCollisionObject> object;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    const btCollisionShape* shape = nullptr;  // the engine's shape it was copied from
    unsigned seen = 0;
  };

  // Maps 0 to 0, since Bullet uses an inverse mass of 0 for a body that cannot be moved.
  static btScalar inverse(btScalar v) { return v > 0.0f ? 1.0f / v : 0.0f; }
  static btVector3 inverse(const btVector3& v) { return {inverse(v.x()), inverse(v.y()), inverse(v.z())}; }

  static void copy_state(const btRigidBody& from, btRigidBody& to) {
    if (from.getCollisionFlags() != to.getCollisionFlags() || from.getInvMass() != to.getInvMass()) {
      to.setCollisionFlags(from.getCollisionFlags());
      to.setMassProps(inverse(from.getInvMass()), inverse(from.getInvInertiaDiagLocal()));
      to.updateInertiaTensor();
    }
    to.setWorldTransform(from.getWorldTransform());
    to.setInterpolationWorldTransform(from.getInterpolationWorldTransform());
    to.setLinearVelocity(from.getLinearVelocity());
    to.setAngularVelocity(from.getAngularVelocity());
    to.setInterpolationLinearVelocity(from.getInterpolationLinearVelocity());
    to.setInterpolationAngularVelocity(from.getInterpolationAngularVelocity());
    to.forceActivationState(from.getActivationState());
    to.setDeactivationTime(from.getDeactivationTime());
  }

  static btCollisionShape* clone_shape(const btCollisionShape& s, Twin& twin) {
    std::unique_ptr<btCollisionShape> copy;
    if (s.getShapeType() == BOX_SHAPE_PROXYTYPE) {
      copy = std::make_unique<btBoxShape>(static_cast<const btBoxShape&>(s).getHalfExtentsWithMargin());
    } else if (s.getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
      const auto& cs = static_cast<const btCompoundShape&>(s);
      auto compound = std::make_unique<btCompoundShape>(false);
      for (int i = 0; i < cs.getNumChildShapes(); ++i)
        compound->addChildShape(cs.getChildTransform(i), clone_shape(*cs.getChildShape(i), twin));
      compound->recalculateLocalAabb();
      copy = std::move(compound);
    } else {
      std::fprintf(stderr, "bench: unexpected shape type %d\n", s.getShapeType());
      std::exit(1);
    }
    twin.shapes.push_back(std::move(copy));
    return twin.shapes.back().get();
  }

  Twin clone(const btCollisionObject& co) {
    Twin twin;
    twin.shape = co.getCollisionShape();
    btCollisionShape* shape = clone_shape(*co.getCollisionShape(), twin);
    const btBroadphaseProxy* proxy = co.getBroadphaseHandle();
    const int group = proxy->m_collisionFilterGroup, mask = proxy->m_collisionFilterMask;
    if (const btRigidBody* src = btRigidBody::upcast(&co)) {
      btRigidBody::btRigidBodyConstructionInfo info(inverse(src->getInvMass()), nullptr, shape,
                                                    inverse(src->getInvInertiaDiagLocal()));
      auto body = std::make_unique<btRigidBody>(info);
      body->setCollisionFlags(src->getCollisionFlags());
      body->setWorldTransform(src->getWorldTransform());
      body->setSleepingThresholds(src->getLinearSleepingThreshold(), src->getAngularSleepingThreshold());
      body->setDamping(src->getLinearDamping(), src->getAngularDamping());
      world_.addRigidBody(body.get(), group, mask);
      body->setGravity(src->getGravity());
      twin.object = std::move(body);
    } else {
      auto obj = std::make_unique<btCollisionObject>();
      obj->setCollisionShape(shape);
      obj->setCollisionFlags(co.getCollisionFlags());
      obj->setWorldTransform(co.getWorldTransform());
      world_.addCollisionObject(obj.get(), group, mask);
      obj->forceActivationState(co.getActivationState());
      twin.object = std::move(obj);
    }
    return twin;
  }

  void drop(Twin& twin) {
    if (btRigidBody* body = btRigidBody::upcast(twin.object.get()))
      world_.removeRigidBody(body);
    else
      world_.removeCollisionObject(twin.object.get());
    moved_.erase(std::remove(moved_.begin(), moved_.end(), twin.object.get()), moved_.end());
  }

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  std::unordered_map<const btCollisionObject*, Twin> twins_;
  std::vector<btCollisionObject*> moved_;
  unsigned generation_ = 0;
};

// The timed calls, kept out of line so a profiler can collect just them
// (valgrind --tool=callgrind --toggle-collect='*timed_engine_step*').
// Each returns the step's CPU time in µs.
[[gnu::noinline]] double timed_engine_step(engine::Engine& eng) {
  const double t0 = cpu_us();
  eng.step(kDt);
  return cpu_us() - t0;
}
[[gnu::noinline]] double timed_bare_step(BareWorld& bare, const std::vector<engine::PhysicsWorld::RayCast>& rays,
                                         long& found) {
  const double t0 = cpu_us();
  found += bare.step(kDt, rays);
  return cpu_us() - t0;
}

struct FloorRun {
  Stats engine, bare;
  int live_objects = 0, bodies = 0, statics = 0, rays = 0;
  int still = 0;  // frames in which the engine stepped no physics
};

// Driving cars on a straight street of their own far from the route, both lanes, 50 m apart, so
// each adds its own cost awake (a car's driver, wheels and body) and meets only cars of its lane
// ahead of it and the oncoming lane beside it, as on a level's street.
void add_cars(engine::Scene& scene, int cars) {
  if (cars <= 0) return;
  constexpr float length = 2000.0f;
  engine::GameObject& lot = scene.create_object("BenchStreet");
  lot.set_position({4000.0f, -0.1f, 4000.0f});
  auto& ground = static_cast<engine::BoxCollider&>(lot.add_component(std::make_unique<engine::BoxCollider>()));
  ground.size = {40.0f, 0.2f, length + 100.0f};
  scene.queue_start(ground);
  engine::GameObject& road = scene.create_object("BenchRoad");
  auto& street = static_cast<driving::Street&>(road.add_component(std::make_unique<driving::Street>()));
  street.points.items().push_back({4000.0f, 0.0f, 4000.0f - length / 2.0f});
  street.points.items().push_back({4000.0f, 0.0f, 4000.0f + length / 2.0f});
  street.speed = 12.0f;
  scene.queue_start(street);
  for (int i = 0; i < cars; ++i) {
    const int way = i % 2 == 0 ? 1 : -1;
    const float along = 100.0f + 50.0f * static_cast<float>(i / 2);
    const float s = way > 0 ? along : length - along;
    engine::TemplateRef ref;
    ref.name = "DrivenCar";
    engine::GameObject& car = scene.spawn(ref);
    car.set_local_position(street.at(s, static_cast<float>(way) * street.lane_offset()) + glm::vec3(0.0f, 0.3f, 0.0f));
    car.set_local_rotation(glm::angleAxis(way > 0 ? 0.0f : glm::pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f)));
    if (auto* driver = car.get<driving::TrafficDriver>()) {
      driver->street = &road;
      driver->way = way;
      driver->speed = street.speed;
    }
  }
}

FloorRun run_floor(const std::filesystem::path& data, const char* scene_name, int level, int cars, int frames) {
  auto eng = open_level(data, scene_name, level, 2, nullptr);
  engine::Scene* scene = eng->scene();
  add_cars(*scene, cars);
  for (int i = 0; i < 60; ++i) eng->step(kDt);  // the cars settle
  driving::DriveInput::keyboard.throttle = 1.0f;
  eng->step(kDt);

  FloorRun run;
  scene->for_each_object([&](engine::GameObject& o) { run.live_objects += o.is_live(); });
  BareWorld bare(*static_cast<btDiscreteDynamicsWorld*>(scene->physics().bullet_world()));
  run.bodies = bare.bodies();
  run.statics = bare.objects() - bare.bodies();
  std::vector<engine::PhysicsWorld::RayCast> rays;
  rays.reserve(64);
  std::vector<double> engine_us, bare_us;
  engine_us.reserve(static_cast<std::size_t>(frames));
  bare_us.reserve(static_cast<std::size_t>(frames));
  long found = 0;
  for (int i = 0; i < frames; ++i) {
    rays.clear();
    scene->physics().record_rays(&rays);
    engine_us.push_back(timed_engine_step(*eng));
    if (eng->scene() != scene) {
      std::fprintf(stderr, "bench: %s level %d left its scene during the floor run\n", scene_name, level);
      std::exit(1);
    }
    scene->physics().record_rays(nullptr);
    // A frame without a physics step (time stopped by a fail or a pause) has nothing to compare.
    if (eng->clock.delta <= 0.0) {
      engine_us.pop_back();
      ++run.still;
      continue;
    }
    run.rays = std::max(run.rays, static_cast<int>(rays.size()));
    bare.mirror(*static_cast<btDiscreteDynamicsWorld*>(scene->physics().bullet_world()));
    bare_us.push_back(timed_bare_step(bare, rays, found));
  }
  driving::DriveInput::keyboard = {};
  if (found < 0) std::puts("");  // keeps the bare world's work from being optimised away
  run.engine = stats_of(engine_us);
  run.bare = stats_of(bare_us);
  return run;
}

void floor_report(const std::filesystem::path& data, int frames, const std::string& only, int cars) {
  std::printf("\nfloor: level 9, tier 2, %d frames, thread CPU time; bare = a Bullet world cloned from the level's,\n"
              "same ray casts\n",
              frames);
  for (const char* scene : {"Gameplay", "Gameplay_Pick_Drop"}) {
    if (!only.empty() && only != scene) continue;
    const FloorRun base = run_floor(data, scene, 9, 0, frames);
    const FloorRun more = cars > 0 ? run_floor(data, scene, 9, cars, frames) : base;
    std::printf("%-20s live objects %d, bodies %d, static boxes and triggers %d, ray casts %d a frame\n", scene,
                base.live_objects, base.bodies, base.statics, base.rays);
    std::printf("  engine  %7.1f us mean %7.1f us p99\n", base.engine.mean, base.engine.p99);
    std::printf("  bare    %7.1f us mean %7.1f us p99\n", base.bare.mean, base.bare.p99);
    std::printf("  ratio to bare physics: %.2f", base.engine.mean / base.bare.mean);
    if (base.still > 0) std::printf(" (%d frames without a physics step left out)", base.still);
    std::printf("\n");
    if (cars == 0) continue;
    const double car_engine = (more.engine.mean - base.engine.mean) / cars;
    const double car_bare = (more.bare.mean - base.bare.mean) / cars;
    std::printf("  per added driving car (%d added): engine %.2f us, bare %.2f us, ratio %.2f\n", cars, car_engine,
                car_bare, car_bare > 0.0 ? car_engine / car_bare : 0.0);
  }
}

// Prints 40 rows, two scenes by two tiers by ten levels, each from a freshly built engine driven
// for 600 frames, or ten simulated seconds. Times here are wall-clock, unlike those of the floor
// run.
void level_table(const std::filesystem::path& data) {
  const int frames = 600;
  std::printf("%-20s %5s %5s %8s %8s %8s %8s %7s\n", "scene", "level", "tier", "load ms", "mean ms", "p99 ms",
              "max ms", "RSS MB");
  for (const char* scene : {"Gameplay", "Gameplay_Pick_Drop"}) {
    for (int tier : {0, 2}) {
      for (int level = 0; level < 10; ++level) {
        double load_ms = 0.0;
        auto eng = open_level(data, scene, level, tier, &load_ms);
        driving::DriveInput::keyboard.throttle = 1.0f;
        std::vector<double> us;
        us.reserve(frames);
        for (int i = 0; i < frames; ++i) {
          const auto t0 = Clock::now();
          eng->step(kDt);
          us.push_back(us_since(t0));
        }
        driving::DriveInput::keyboard = {};
        const Stats s = stats_of(us);
        // The engine is still alive at this point, so the memory figure includes the loaded level.
        std::printf("%-20s %5d %5d %8.1f %8.3f %8.3f %8.3f %7.1f\n", scene, level, tier, load_ms, s.mean / 1000.0,
                    s.p99 / 1000.0, s.max / 1000.0, static_cast<double>(rss_kb()) / 1024.0);
      }
    }
  }
}

}  // namespace

// The floor report runs in every case; --floor only leaves out the level table before it. An
// argument that matches no option is taken as the data folder.
int main(int argc, char** argv) {
  std::filesystem::path data = BUSLINE_DATA_DIR;
  bool table = true;
  int floor_frames = 1200;
  std::string only;  // one scene of the floor run
  int cars = 32;     // added for the cost per car; 0 leaves that run out
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--floor") == 0)
      table = false;
    else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
      floor_frames = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--cars") == 0 && i + 1 < argc)
      cars = std::max(0, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc)
      only = argv[++i];
    else
      data = argv[i];
  }
  // A level or data file that fails to load, in either part, ends the run with its message and
  // exit code 1. Rows already printed stay.
  try {
    if (table) level_table(data);
    floor_report(data, floor_frames, only, cars);
  } catch (const engine::LoadError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
