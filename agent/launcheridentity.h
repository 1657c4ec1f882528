#pragma once

// Who sv-agent is: its application identity, the folder of its settings file and
// of its agent logs.
namespace svagent {

constexpr char organisationName[] = "Norvane";
constexpr char applicationName[] = "sv-agent";
constexpr char applicationVersion[] = "1.2.0, 2010.12.16.05";

} // namespace svagent
