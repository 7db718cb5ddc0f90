// input_list.h — the run's inputs: the names on the command line and in a list file, and
// the share of them that one process of a larger job takes.
//
//   ReadInputList(path, nulSeparated, names, error)   appends the names in the file, or
//                                                     on standard input for "-": one per
//                                                     line, or ended by NUL bytes; empty
//                                                     entries are skipped
//   ParseShard(text, shard, error)                    "K/N" with 1 <= K <= N
//   ShareOf(names, shard)                             the K-th of N contiguous blocks of
//                                                     the list, in list order
//
// Names are taken byte for byte: a line's "\r" is part of its name. The blocks depend only
// on the list's length, so every machine that reads the same list takes the same share,
// and the shares 1..N laid end to end are the list. Their sizes differ by one at most.
#pragma once

#include <string>
#include <vector>

struct Shard {
    int index = 1;  // K, from 1
    int count = 1;  // N
};

bool ReadInputList(const std::string& path, bool nulSeparated, std::vector<std::string>& names, std::string& error);
bool ParseShard(const std::string& text, Shard& shard, std::string& error);
std::vector<std::string> ShareOf(const std::vector<std::string>& names, const Shard& shard);
