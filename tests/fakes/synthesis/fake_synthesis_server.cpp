// A stand-in for the singing synthesis service on 127.0.0.1, plaintext: it
// sings a plain tone along the notes it is sent. Prints
// "listening 127.0.0.1:<port>" once it accepts calls; runs until killed (or
// until the process that started it ends).
//
//     fake_synthesis_server [--port N]     (0, the default: any free port)

#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "FakeSynthesisService.h"

int main(int argc, char** argv) {
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 65535) {
                std::cerr << "fake_synthesis_server: bad port " << argv[i] << "\n";
                return 2;
            }
            port = static_cast<int>(value);
        } else {
            std::cerr << "usage: fake_synthesis_server [--port N]\n";
            return 2;
        }
    }
#ifdef __linux__
    // A test that crashes leaves no server behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    vynoa::fake::FakeSynthesisService service;
    grpc::ServerBuilder builder;
    int bound = 0;
    builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::InsecureServerCredentials(), &bound);
    builder.RegisterService(static_cast<ZR::Singing::FastspeechSinging::Service*>(&service));
    builder.RegisterService(static_cast<vynoa::fake::FakeSynthesisControl::Service*>(&service));
    builder.SetMaxReceiveMessageSize(64 * 1024 * 1024);
    builder.SetMaxSendMessageSize(64 * 1024 * 1024);
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server || bound == 0) {
        std::cerr << "fake_synthesis_server: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::cout << "listening 127.0.0.1:" << bound << std::endl;
    server->Wait();
    return 0;
}
