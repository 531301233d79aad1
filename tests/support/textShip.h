#pragma once
// Small ships for simulation tests, drawn as text: each row a line of the
// picture from the top, each character a material from the legend, '.' empty.
// They are built the way pictures become ships: a point per cell at
// (column - width / 2, row counted from the bottom), springs to the right,
// lower right, lower and lower left neighbours, water links along every
// spring with a non-hull end, leaks on the outline of non-hull material,
// and a triangle for each pair of consecutive neighbours.

#include "sim/material.h"
#include "sim/world.h"

#include <map>
#include <string>
#include <vector>

inline ship* buildTextShip(world* w, const std::vector<std::string>& rows,
                           const std::map<char, material*>& legend)
{
    ship* s = new ship(w);
    const int height = static_cast<int>(rows.size());
    const int width = height ? static_cast<int>(rows[0].size()) : 0;
    std::vector<point*> grid(static_cast<std::size_t>(width * height), nullptr);
    auto at = [&](int x, int y) -> point*
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return nullptr;
        return grid[static_cast<std::size_t>(y * width + x)];
    };
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
        {
            auto m = legend.find(rows[static_cast<std::size_t>(height - 1 - y)][static_cast<std::size_t>(x)]);
            if (m == legend.end())
                continue;
            point* p = new point(w, vec2(static_cast<float>(x - width / 2), static_cast<float>(y)), m->second,
                                 m->second->isHull ? 0.0 : 1.0);
            grid[static_cast<std::size_t>(y * width + x)] = p;
            s->points.insert(p);
        }
    const int dx[] = {1, 1, 0, -1, -1};
    const int dy[] = {0, -1, -1, -1, 0};
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
        {
            point* p = at(x, y);
            if (!p)
                continue;
            for (int i = 0; i < 4; ++i)
            {
                point* n = at(x + dx[i], y + dy[i]);
                point* m = at(x + dx[i + 1], y + dy[i + 1]);
                if (!n)
                    continue;
                spring* sp = new spring(w, p, n, n->mat->isHull ? p->mat : n->mat);
                s->springs.insert(sp);
                if (!(p->mat->isHull && n->mat->isHull))
                {
                    s->waterLinks[p].insert(n);
                    s->waterLinks[n].insert(p);
                }
                if (!p->mat->isHull && (!at(x + 1, y) || !at(x, y + 1) || !at(x - 1, y) || !at(x, y - 1)))
                    p->leaking = true;
                if (m)
                    s->triangles.insert(new triangle(s, p, n, m));
            }
        }
    return s;
}

// A solid block of one material.
inline ship* buildBlock(world* w, int width, int height, material* m)
{
    return buildTextShip(
        w, std::vector<std::string>(static_cast<std::size_t>(height), std::string(width, '#')), {{'#', m}});
}
