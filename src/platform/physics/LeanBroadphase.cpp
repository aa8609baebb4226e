#include "platform/physics/LeanBroadphase.hpp"

#include <algorithm>

namespace qr {

namespace {

// How far around a moving entry its near fixed entries are looked up: a tractor moves a tenth
// or so a step, so one look-up serves about ten of its moves.
constexpr btScalar Around = 1.0f;
// Lists kept at most (the moving entries are a handful; static ones moved by code get one too).
constexpr std::size_t MostNear = 32;

// What Bullet's tree collider does for each overlap of two leaves.
struct PairMaker : btDbvt::ICollide {
  explicit PairMaker(btDbvtBroadphase* broadphase) : Broadphase(broadphase) {}
  using btDbvt::ICollide::Process;
  void Process(const btDbvtNode* a, const btDbvtNode* b) override {
    if (a == b) return;
    Broadphase->m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(a->data),
                                                static_cast<btDbvtProxy*>(b->data));
    ++Broadphase->m_newpairs;
  }
  btDbvtBroadphase* Broadphase;
};

struct Gather : btDbvt::ICollide {
  explicit Gather(std::vector<btDbvtProxy*>* out) : Out(out) {}
  using btDbvt::ICollide::Process;
  void Process(const btDbvtNode* n) override { Out->push_back(static_cast<btDbvtProxy*>(n->data)); }
  std::vector<btDbvtProxy*>* Out;
};

// Bullet's stage lists.
void ListAppend(btDbvtProxy* item, btDbvtProxy*& list) {
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list) list->links[0] = item;
  list = item;
}

void ListRemove(btDbvtProxy* item, btDbvtProxy*& list) {
  if (item->links[0]) item->links[0]->links[1] = item->links[1];
  else list = item->links[1];
  if (item->links[1]) item->links[1]->links[0] = item->links[0];
}

}  // namespace

void LeanBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                             btDispatcher*) {
  // Bullet's own, step for step, but for the walk of the fixed tree.
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  ATTRIBUTE_ALIGNED16(btDbvtVolume) aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
  bool docollide = false;
  if (proxy->stage == STAGECOUNT) {
    m_sets[1].remove(proxy->leaf);
    proxy->leaf = m_sets[0].insert(aabb, proxy);
    docollide = true;
  } else {
    ++m_updates_call;
    if (Intersect(proxy->leaf->volume, aabb)) {
      const btVector3 delta = aabbMin - proxy->m_aabbMin;
      btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
      if (delta[0] < 0) velocity[0] = -velocity[0];
      if (delta[1] < 0) velocity[1] = -velocity[1];
      if (delta[2] < 0) velocity[2] = -velocity[2];
      if (m_sets[0].update(proxy->leaf, aabb, velocity, gDbvtMargin)) {
        ++m_updates_done;
        docollide = true;
      }
    } else {
      m_sets[0].update(proxy->leaf, aabb);
      ++m_updates_done;
      docollide = true;
    }
  }
  ListRemove(proxy, m_stageRoots[proxy->stage]);
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  proxy->stage = m_stageCurrent;
  ListAppend(proxy, m_stageRoots[m_stageCurrent]);
  if (docollide) {
    m_needcleanup = true;
    if (!m_deferedcollide) {
      MeetFixed(proxy);
      PairMaker maker(this);
      m_sets[0].collideTTpersistentStack(m_sets[0].m_root, proxy->leaf, maker);
    }
  }
}

void LeanBroadphase::WalkFixed(btDbvtProxy* proxy) {
  PairMaker maker(this);
  m_sets[1].collideTTpersistentStack(m_sets[1].m_root, proxy->leaf, maker);
}

LeanBroadphase::Near* LeanBroadphase::NearOf(btDbvtProxy* proxy) {
  for (Near& n : _near)
    if (n.Mover == proxy) return &n;
  if (_near.size() < MostNear) {
    _near.push_back({proxy, proxy->leaf->volume, {}, false});
    return &_near.back();
  }
  // Full: the list of an entry that has stopped moving (it is back in the fixed tree) is taken.
  for (Near& n : _near)
    if (n.Mover->stage == STAGECOUNT) {
      n = {proxy, proxy->leaf->volume, {}, false};
      return &n;
    }
  return nullptr;
}

void LeanBroadphase::MeetFixed(btDbvtProxy* proxy) {
  Near* near = NearOf(proxy);
  if (!near) {
    WalkFixed(proxy);
    return;
  }
  const btDbvtVolume& leaf = proxy->leaf->volume;
  if (!near->Valid || !near->Reach.Contain(leaf)) {
    near->Reach = leaf;
    near->Reach.Expand(btVector3(Around, Around, Around));
    near->Fixed.clear();
    Gather gather(&near->Fixed);
    m_sets[1].collideTV(m_sets[1].m_root, near->Reach, gather);
    near->Valid = true;
  }
  // Every fixed leaf the walk would meet lies in the list: the leaf is within Reach, and an
  // entry that joined the fixed tree within Reach since the list was made dropped the list.
  int met = 0;
  btDbvtProxy* fresh = nullptr;
  for (btDbvtProxy* f : near->Fixed) {
    if (f->stage != STAGECOUNT || !Intersect(f->leaf->volume, leaf)) continue;
    ++met;
    // Meeting a pair it holds, or one the filter turns down, changes nothing.
    if (!_pairs->needsBroadphaseCollision(f, proxy) || _pairs->findPair(f, proxy)) continue;
    if (fresh) {
      // Two new pairs: they join in the order of Bullet's walk.
      WalkFixed(proxy);
      return;
    }
    fresh = f;
  }
  if (fresh) _pairs->addOverlappingPair(fresh, proxy);
  m_newpairs += met;
}

void LeanBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  // Entries not moved for two passes join the fixed tree in this one: the lists near them go.
  if (!_near.empty())
    for (btDbvtProxy* p = m_stageRoots[(m_stageCurrent + 1) % STAGECOUNT]; p; p = p->links[1]) {
      const btDbvtVolume v = btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax);
      for (Near& n : _near)
        if (n.Valid && Intersect(n.Reach, v)) n.Valid = false;
    }
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void LeanBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  std::erase_if(_near, [proxy](const Near& n) { return n.Mover == proxy; });
  for (Near& n : _near)
    if (n.Valid && std::find(n.Fixed.begin(), n.Fixed.end(), proxy) != n.Fixed.end()) n.Valid = false;
  btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void LeanBroadphase::resetPool(btDispatcher* dispatcher) {
  _near.clear();
  btDbvtBroadphase::resetPool(dispatcher);
}

}  // namespace qr
