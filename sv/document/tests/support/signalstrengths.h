#pragma once

class Project;
class Result;

// A new assessment of the project's first area, with its first configuration, holding
// `count` signal strength values of one client, ten a cycle: a project of the size a
// test needs.
Result *addSignalStrengths(Project &project, int count);
