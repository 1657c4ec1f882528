// one-machine.js: a whole assessment against a survey agent (127.0.0.2:19000, with a
// simulated radio) and a stationary server (127.0.0.3:19000) on this machine, as
// scripts/one-machine-assessment.sh starts them; prints every value of three cycles and
// ends with exit code 0 only when none is missing; the project is saved as
// /tmp/one-machine.svProject.
sv.createProject();
var laptop = sv.project.createDevice();
laptop.alias = "laptop"; laptop.address = "127.0.0.2"; laptop.service = "19000";
var server = sv.project.createDevice();
server.alias = "server"; server.address = "127.0.0.3"; server.service = "19000";
server.role = 1;                       // Stationary
laptop.associatedDevice = server;
var survey = sv.survey, points = [[100, 100], [300, 100], [300, 250]];
function measure(cycle) {
    var location = new Location();
    location.x = points[cycle][0];
    location.y = points[cycle][1];
    survey.measure(location);
}
survey.startFailed.connect(function () { svApp.exit(2); });
survey.started.connect(function () { measure(0); });
survey.measured.connect(function (cycle) {
    print("cycle " + cycle + " measured");
    if (cycle < points.length) measure(cycle); else survey.finish();
});
survey.finished.connect(function () {
    var missing = 0;
    survey.result.measurements.forEach(function (m) {
        print(m.cycle + "  " + m.metric + "  " + m.quantity.toString());
        if (m.isMissing) ++missing;
    });
    print(missing + " values missing");
    svApp.exit(missing == 0 && sv.saveProject("/tmp/one-machine.svProject") ? 0 : 3);
});
var reserved = 0;
function bothReserved() {
    if (++reserved < 2) return;
    // The laptop surveys once its live device reports a WiFi interface.
    var live = laptop.liveDevice, started = false;
    function check() {
        if (!started && live.clients.some(function (c) { return c.type == AmbClient.Wireless; })) {
            started = true;
            survey.start();
        }
    }
    function watchInterfaces() {
        var clients = live.clients;
        if (clients.length == 0) return;
        live["updated(AmbStatus)"].disconnect(watchInterfaces);
        clients.forEach(function (c) { c["updated(AmbClient)"].connect(check); });
        check();
    }
    live["updated(AmbStatus)"].connect(watchInterfaces);
    watchInterfaces();
}
laptop.reserved.connect(bothReserved);
server.reserved.connect(bothReserved);
laptop.reserve();
server.reserve();
