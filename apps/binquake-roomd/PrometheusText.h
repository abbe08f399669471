#pragma once
// The service's figures in Prometheus' text exposition format (version 0.0.4), as /metrics
// serves them. Counters only grow from the start of the process; rates are the scraper's job.

#include <string>

#include "roomservice/server/ServerMetrics.h"

std::string PrometheusText(const roomservice::server::MetricsSnapshot& snapshot);
