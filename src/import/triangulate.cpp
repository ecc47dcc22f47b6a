// Ear clipping in near-linear time. The outline is a ring of linked corners
// in the polygon's plane; a corner is an ear when its triangle turns the
// polygon's way and holds no reflex corner.
//
// Two things keep it fast. Only reflex (or flat) corners can lie inside an
// ear, and those are kept in an array sorted by the Z-order (Morton) codes of
// their cells on a grid of 32768 x 32768 over the outline: the corners of any
// square of the quadtree over that grid are one stretch of the array, so a
// look for corners in a triangle descends only into the squares the
// triangle meets. And in a simple outline cutting an ear changes only
// whether its two neighbours are ears, so after the first look at every
// corner only those two are looked at again: the candidates wait in a queue,
// and a neighbour of a fresh cut goes to its back once (as a sweep round the
// ring skips the corner after each cut), which halves a convex run instead
// of fanning it into slivers.
//
// When the queue runs dry with corners left, the ring is cleaned of corners
// that add no area, then of small self-crossings, then split along a
// diagonal; what is still left (an outline that crosses itself everywhere)
// becomes a fan.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <utility>

#include "import/polygon.h"

namespace mesh_import {

namespace {

// Rings of more corners than this look up reflex corners by Z-order code;
// smaller ones look at all of them.
constexpr std::size_t hashed_from = 80;

// Cells along each side of the grid: codes of 30 bits.
constexpr uint32_t grid_cells = 32768;

// Edge tests the diagonal search may make in one polygon before the rest is
// left to the fan: it is quadratic at worst, and only outlines that cross
// themselves ever need much of it.
constexpr long split_work = 1L << 24;

struct Node {
    double x, y;
    uint32_t corner;
    int32_t prev, next;
    uint32_t z = 0;            // Z-order code of its cell
    uint16_t cell_x = 0, cell_y = 0;
    bool removed = false;
    bool reflex = false;    // in the reflex array of the current round
    bool queued = false;    // waiting in the candidate queue
    bool deferred = false;  // next to a fresh cut: to the back of the queue once
};

class EarClipper {
public:
    EarClipper(const Flat& flat, std::vector<std::array<uint32_t, 3>>& out) : out_(out) {
        const std::vector<P2>& q = flat.points;
        std::size_t count = q.size();
        eps_ = 1e-12 * flat.diagonal_squared;
        nodes_.reserve(count + count / 4 + 16);
        for (std::size_t i = 0; i < count; ++i) {
            nodes_.push_back({q[i].x, q[i].y, static_cast<uint32_t>(i), static_cast<int32_t>((i + count - 1) % count),
                              static_cast<int32_t>((i + 1) % count)});
            finite_ = finite_ && std::isfinite(q[i].x) && std::isfinite(q[i].y);
        }
        if (!finite_ || count == 0) return;
        double min_x = q[0].x, min_y = q[0].y, max_x = q[0].x, max_y = q[0].y;
        for (const P2& p : q) {
            min_x = std::fmin(min_x, p.x);
            min_y = std::fmin(min_y, p.y);
            max_x = std::fmax(max_x, p.x);
            max_y = std::fmax(max_y, p.y);
        }
        min_x_ = min_x;
        min_y_ = min_y;
        double size = std::fmax(max_x - min_x, max_y - min_y);
        inv_size_ = size > 0.0 ? (grid_cells - 1) / size : 0.0;
        for (Node& n : nodes_) {
            n.cell_x = cell(n.x, min_x_);
            n.cell_y = cell(n.y, min_y_);
            n.z = z_order(n.cell_x, n.cell_y);
        }
    }

    void run() {
        if (nodes_.size() < 3) return;
        // Without finite coordinates no test means anything: the plain fan.
        if (!finite_) {
            fan(0, false);
            return;
        }
        // Corners that add no area go first.
        work_.push_back({filter(0), 0});
        while (!work_.empty()) {
            auto [start, pass] = work_.back();
            work_.pop_back();
            clip(start, pass);
        }
    }

private:
    // Twice the signed area of a b c: positive when they turn counter-clockwise.
    double area(int32_t a, int32_t b, int32_t c) const {
        const Node &p = nodes_[a], &q = nodes_[b], &r = nodes_[c];
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    }

    bool convex(int32_t p) const { return area(nodes_[p].prev, p, nodes_[p].next) > eps_; }

    // A corner that adds no area: on its successor, or in line with its
    // neighbours.
    bool flat(int32_t p) const {
        return equal(p, nodes_[p].next) || std::fabs(area(nodes_[p].prev, p, nodes_[p].next)) <= eps_;
    }

    bool equal(int32_t a, int32_t b) const { return nodes_[a].x == nodes_[b].x && nodes_[a].y == nodes_[b].y; }

    uint16_t cell(double v, double lo) const {
        double c = (v - lo) * inv_size_;
        return static_cast<uint16_t>(c < 0.0 ? 0.0 : c > grid_cells - 1 ? grid_cells - 1 : c);
    }

    // The bits of x at the even places and those of y at the odd ones.
    static uint32_t z_order(uint32_t x, uint32_t y) {
        auto spread = [](uint32_t v) {
            v = (v | (v << 8)) & 0x00FF00FFu;
            v = (v | (v << 4)) & 0x0F0F0F0Fu;
            v = (v | (v << 2)) & 0x33333333u;
            v = (v | (v << 1)) & 0x55555555u;
            return v;
        };
        return spread(x) | (spread(y) << 1);
    }

    void emit(int32_t a, int32_t b, int32_t c) {
        out_.push_back({nodes_[a].corner, nodes_[b].corner, nodes_[c].corner});
    }

    void remove(int32_t p) {
        Node& n = nodes_[p];
        nodes_[n.next].prev = n.prev;
        nodes_[n.prev].next = n.next;
        n.removed = true;
        unlist(p);
    }

    void unlist(int32_t p) {
        if (!nodes_[p].reflex) return;
        nodes_[p].reflex = false;
        // Gone entries are skipped; when they are most of the array, it is
        // packed.
        if (++unlisted_ * 2 > reflex_.size()) {
            reflex_.erase(std::remove_if(reflex_.begin(), reflex_.end(), [&](int32_t i) { return !nodes_[i].reflex; }),
                          reflex_.end());
            unlisted_ = 0;
        }
    }

    // The ring's reflex and flat corners, sorted by Z-order code.
    void list_reflex(int32_t start) {
        for (int32_t i : reflex_) nodes_[i].reflex = false;
        reflex_.clear();
        unlisted_ = 0;
        int32_t p = start;
        do {
            if (!convex(p)) {
                nodes_[p].reflex = true;
                reflex_.push_back(p);
            }
            p = nodes_[p].next;
        } while (p != start);
        std::sort(reflex_.begin(), reflex_.end(), [&](int32_t a, int32_t b) { return nodes_[a].z < nodes_[b].z; });
    }

    // Does corner p keep a b c from being an ear: a reflex (or flat) corner
    // inside the triangle or on its border, not at one of its corners.
    bool blocks(int32_t p, int32_t a, int32_t b, int32_t c) const {
        if (p == a || p == c || equal(p, a) || equal(p, b) || equal(p, c)) return false;
        return area(a, b, p) >= 0.0 && area(b, c, p) >= 0.0 && area(c, a, p) >= 0.0 && !convex(p);
    }

    bool is_ear(int32_t ear) const {
        int32_t a = nodes_[ear].prev, c = nodes_[ear].next;
        if (area(a, ear, c) <= eps_) return false;
        const Node &na = nodes_[a], &nb = nodes_[ear], &nc = nodes_[c];
        double x0 = std::fmin(na.x, std::fmin(nb.x, nc.x)), y0 = std::fmin(na.y, std::fmin(nb.y, nc.y));
        double x1 = std::fmax(na.x, std::fmax(nb.x, nc.x)), y1 = std::fmax(na.y, std::fmax(nb.y, nc.y));
        auto blocked_by = [&](int32_t p) {
            const Node& n = nodes_[p];
            return n.reflex && n.x >= x0 && n.x <= x1 && n.y >= y0 && n.y <= y1 && blocks(p, a, ear, c);
        };
        if (!hashed_) {
            for (int32_t p : reflex_)
                if (blocked_by(p)) return false;
            return true;
        }
        // The descent starts at the smallest square that holds the
        // triangle's bounding box: the codes of its corners share the
        // square's prefix.
        uint32_t x = cell(x0, min_x_), y = cell(y0, min_y_);
        uint32_t low = z_order(x, y), high = z_order(cell(x1, min_x_), cell(y1, min_y_));
        int bits = 0;
        for (uint32_t differ = low ^ high; differ != 0; differ >>= 1) ++bits;
        bits += bits & 1;
        uint32_t size = 1u << (bits / 2);
        uint32_t base = low & ~((uint32_t{1} << bits) - 1);
        auto by_z = [&](int32_t i, uint32_t z) { return nodes_[i].z < z; };
        auto first = std::lower_bound(reflex_.cbegin(), reflex_.cend(), base, by_z);
        auto last = std::lower_bound(first, reflex_.cend(), base + size * size, by_z);
        return !blocked_in_square(first, last, base, x & ~(size - 1), y & ~(size - 1), size, a, ear, c, blocked_by);
    }

    // Whether a reflex corner blocks the ear a b c, among the corners
    // [first, last) of the reflex array: those in the quadtree square of
    // `size` cells at cell (x, y), whose codes start at `base`.
    template <class Blocked>
    bool blocked_in_square(std::vector<int32_t>::const_iterator first, std::vector<int32_t>::const_iterator last,
                           uint32_t base, uint32_t x, uint32_t y, uint32_t size, int32_t a, int32_t b, int32_t c,
                           const Blocked& blocked_by) const {
        if (first == last || !square_meets_triangle(x, y, size, a, b, c)) return false;
        if (last - first <= 8 || size == 1) {
            for (auto it = first; it != last; ++it)
                if (blocked_by(*it)) return true;
            return false;
        }
        uint32_t half = size / 2, quarter = half * half;
        auto by_z = [&](int32_t i, uint32_t z) { return nodes_[i].z < z; };
        for (uint32_t k = 0; k < 4; ++k) {
            uint32_t child = base + k * quarter;
            auto end = k == 3 ? last : std::lower_bound(first, last, child + quarter, by_z);
            if (blocked_in_square(first, end, child, x + (k & 1) * half, y + (k >> 1) * half, half, a, b, c,
                                  blocked_by))
                return true;
            first = end;
        }
        return false;
    }

    // Does the square of cells meet the triangle a b c (counter-clockwise)?
    // No, when one of the triangle's edges has the whole square outside, or
    // their bounding boxes are apart. The square is taken half a cell larger
    // all round, for the rounding of corners into cells.
    bool square_meets_triangle(uint32_t x, uint32_t y, uint32_t size, int32_t a, int32_t b, int32_t c) const {
        double x0 = min_x_ + (x - 0.5) / inv_size_, x1 = min_x_ + (x + size + 0.5) / inv_size_;
        double y0 = min_y_ + (y - 0.5) / inv_size_, y1 = min_y_ + (y + size + 0.5) / inv_size_;
        const Node* t[3] = {&nodes_[a], &nodes_[b], &nodes_[c]};
        if (std::fmax(t[0]->x, std::fmax(t[1]->x, t[2]->x)) < x0 || std::fmin(t[0]->x, std::fmin(t[1]->x, t[2]->x)) > x1 ||
            std::fmax(t[0]->y, std::fmax(t[1]->y, t[2]->y)) < y0 || std::fmin(t[0]->y, std::fmin(t[1]->y, t[2]->y)) > y1)
            return false;
        for (int e = 0; e < 3; ++e) {
            const Node &p = *t[e], &q = *t[(e + 1) % 3];
            auto outside = [&](double cx, double cy) { return (q.x - p.x) * (cy - p.y) - (q.y - p.y) * (cx - p.x) < 0.0; };
            if (outside(x0, y0) && outside(x1, y0) && outside(x0, y1) && outside(x1, y1)) return false;
        }
        return true;
    }

    // Drops corners that repeat their successor or add no area, from start
    // round to end; gives a corner still in the ring.
    int32_t filter(int32_t start, int32_t end = -1) {
        if (end < 0) end = start;
        int32_t p = start;
        bool again;
        do {
            again = false;
            if (nodes_[p].next == nodes_[p].prev) break;  // two corners left
            if (flat(p)) {
                remove(p);
                p = end = nodes_[p].prev;
                if (p == nodes_[p].next) break;
                again = true;
            } else {
                p = nodes_[p].next;
            }
        } while (again || p != end);
        return end;
    }

    // Sign of an area, with the tolerance of a flat triangle.
    int side(int32_t a, int32_t b, int32_t c) const {
        double s = area(a, b, c);
        return s > eps_ ? 1 : s < -eps_ ? -1 : 0;
    }

    // q on segment p r, given that the three lie on one line.
    bool on_segment(int32_t p, int32_t q, int32_t r) const {
        const Node &a = nodes_[p], &b = nodes_[q], &c = nodes_[r];
        return b.x <= std::fmax(a.x, c.x) && b.x >= std::fmin(a.x, c.x) && b.y <= std::fmax(a.y, c.y) &&
               b.y >= std::fmin(a.y, c.y);
    }

    bool intersects(int32_t p1, int32_t q1, int32_t p2, int32_t q2) const {
        int o1 = side(p1, q1, p2), o2 = side(p1, q1, q2), o3 = side(p2, q2, p1), o4 = side(p2, q2, q1);
        if (o1 != o2 && o3 != o4) return true;
        return (o1 == 0 && on_segment(p1, p2, q1)) || (o2 == 0 && on_segment(p1, q2, q1)) ||
               (o3 == 0 && on_segment(p2, p1, q2)) || (o4 == 0 && on_segment(p2, q1, q2));
    }

    // Does the diagonal a b leave a into the polygon's inside?
    bool locally_inside(int32_t a, int32_t b) const {
        int32_t before = nodes_[a].prev, after = nodes_[a].next;
        return area(before, a, after) > 0.0 ? area(a, b, after) <= 0.0 && area(a, before, b) <= 0.0
                                            : area(a, b, before) > 0.0 || area(a, after, b) > 0.0;
    }

    // Cuts off corner pairs where two edges next to each other cross
    // (a b c d with a b crossing c d): the triangle a b d, dropping b and c.
    int32_t cure_local_intersections(int32_t start) {
        int32_t p = start;
        do {
            if (nodes_[p].next == nodes_[p].prev) break;
            int32_t a = nodes_[p].prev, b = nodes_[nodes_[p].next].next;
            if (!equal(a, b) && intersects(a, p, nodes_[p].next, b) && locally_inside(a, b) && locally_inside(b, a)) {
                emit(a, p, b);
                int32_t after = nodes_[p].next;
                remove(p);
                remove(after);
                p = start = b;
            }
            p = nodes_[p].next;
        } while (p != start);
        return filter(p);
    }

    bool crosses_outline(int32_t a, int32_t b) {
        int32_t p = a;
        do {
            --work_left_;
            int32_t q = nodes_[p].next;
            if (nodes_[p].corner != nodes_[a].corner && nodes_[q].corner != nodes_[a].corner &&
                nodes_[p].corner != nodes_[b].corner && nodes_[q].corner != nodes_[b].corner && intersects(p, q, a, b))
                return true;
            p = q;
        } while (p != a);
        return false;
    }

    bool middle_inside(int32_t a, int32_t b) {
        double px = (nodes_[a].x + nodes_[b].x) / 2.0, py = (nodes_[a].y + nodes_[b].y) / 2.0;
        bool inside = false;
        int32_t p = a;
        do {
            --work_left_;
            const Node &s = nodes_[p], &t = nodes_[s.next];
            if ((s.y > py) != (t.y > py) && t.y != s.y && px < (t.x - s.x) * (py - s.y) / (t.y - s.y) + s.x)
                inside = !inside;
            p = s.next;
        } while (p != a);
        return inside;
    }

    bool valid_diagonal(int32_t a, int32_t b) {
        const Node &na = nodes_[a], &nb = nodes_[b];
        if (nodes_[na.next].corner == nb.corner || nodes_[na.prev].corner == nb.corner || crosses_outline(a, b))
            return false;
        if (locally_inside(a, b) && locally_inside(b, a) && middle_inside(a, b) &&
            (area(na.prev, a, nb.prev) != 0.0 || area(a, nb.prev, b) != 0.0))
            return true;
        // Two corners at one place, both reflex: the outline touches itself.
        return equal(a, b) && area(na.prev, a, na.next) < 0.0 && area(nb.prev, b, nb.next) < 0.0;
    }

    // Splits the ring along the diagonal a b into two; gives the second.
    int32_t split_ring(int32_t a, int32_t b) {
        Node a2 = nodes_[a], b2 = nodes_[b];
        a2.reflex = b2.reflex = a2.queued = b2.queued = a2.deferred = b2.deferred = false;
        int32_t ia2 = static_cast<int32_t>(nodes_.size()), ib2 = ia2 + 1;
        int32_t an = nodes_[a].next, bp = nodes_[b].prev;
        nodes_.push_back(a2);
        nodes_.push_back(b2);
        nodes_[a].next = b;
        nodes_[b].prev = a;
        nodes_[ia2].next = an;
        nodes_[an].prev = ia2;
        nodes_[ib2].next = ia2;
        nodes_[ia2].prev = ib2;
        nodes_[bp].next = ib2;
        nodes_[ib2].prev = bp;
        return ib2;
    }

    // Splits the ring along a diagonal inside it and queues both halves.
    bool split(int32_t start) {
        int32_t a = start;
        do {
            for (int32_t b = nodes_[nodes_[a].next].next; b != nodes_[a].prev; b = nodes_[b].next) {
                if (work_left_ <= 0) return false;
                if (nodes_[a].corner != nodes_[b].corner && valid_diagonal(a, b)) {
                    int32_t c = split_ring(a, b);
                    work_.push_back({filter(a, nodes_[a].next), 0});
                    work_.push_back({filter(c, nodes_[c].next), 0});
                    return true;
                }
            }
            a = nodes_[a].next;
        } while (a != start);
        return false;
    }

    // The ring as a fan from start, leaving out triangles without area.
    void fan(int32_t start, bool skip_flat = true) {
        for (int32_t p = nodes_[start].next; nodes_[p].next != start; p = nodes_[p].next)
            if (!skip_flat || std::fabs(area(start, p, nodes_[p].next)) > eps_) emit(start, p, nodes_[p].next);
    }

    void enqueue(int32_t p) {
        if (nodes_[p].queued) return;
        nodes_[p].queued = true;
        queue_.push_back(p);
    }

    // One ring: every corner is a candidate once, then the neighbours of each
    // cut. When no ear is left, pass 0 moves on to pass 1 (after dropping
    // flat corners), pass 1 to pass 2 (after curing local self-crossings),
    // pass 2 to a split, or the fan.
    void clip(int32_t start, int pass) {
        if (nodes_[start].prev == nodes_[start].next) return;
        std::size_t size = 0;
        int32_t p = start;
        do {
            ++size;
            enqueue(p);
            p = nodes_[p].next;
        } while (p != start);
        hashed_ = size > hashed_from && inv_size_ > 0.0;
        list_reflex(start);
        int32_t left = start;  // a corner still in the ring
        while (!queue_.empty()) {
            int32_t ear = queue_.front();
            queue_.pop_front();
            Node& n = nodes_[ear];
            n.queued = false;
            if (n.removed || size < 3) continue;
            if (n.deferred) {
                n.deferred = false;
                enqueue(ear);
                continue;
            }
            if (!is_ear(ear)) continue;
            int32_t prev = n.prev, next = n.next;
            emit(prev, ear, next);
            remove(ear);
            --size;
            // A neighbour the cut leaves without area (in line with its new
            // neighbours, or on one of them) goes too, as filter() would
            // drop it: a run of them would be walked by every later look.
            while (size > 3 && flat(prev)) {
                int32_t before = nodes_[prev].prev;
                remove(prev);
                --size;
                prev = before;
            }
            while (size > 3 && flat(next)) {
                int32_t after = nodes_[next].next;
                remove(next);
                --size;
                next = after;
            }
            left = prev;
            for (int32_t side : {prev, next}) {
                if (nodes_[side].reflex && convex(side)) unlist(side);
                if (nodes_[side].queued) nodes_[side].deferred = true;
                else enqueue(side);
            }
        }
        if (size < 3) return;
        if (pass == 0) work_.push_back({filter(left), 1});
        else if (pass == 1) work_.push_back({cure_local_intersections(filter(left)), 2});
        else if (!split(left)) fan(left);
    }

    std::vector<std::array<uint32_t, 3>>& out_;
    std::vector<Node> nodes_;
    std::vector<int32_t> reflex_;  // the current ring's reflex corners by Z-order code
    std::size_t unlisted_ = 0;     // entries of reflex_ no longer reflex
    std::deque<int32_t> queue_;    // candidate ears
    std::vector<std::pair<int32_t, int>> work_;  // rings still to cut and the pass each is in
    double eps_ = 0.0;
    bool finite_ = true;
    bool hashed_ = false;
    double min_x_ = 0.0, min_y_ = 0.0, inv_size_ = 0.0;
    long work_left_ = split_work;
};

}  // namespace

std::vector<std::array<uint32_t, 3>> triangulate(const std::vector<P3>& corners) {
    std::vector<std::array<uint32_t, 3>> out;
    if (corners.size() < 3) return out;
    out.reserve(corners.size() - 2);
    EarClipper(flatten(corners), out).run();
    return out;
}

}  // namespace mesh_import
