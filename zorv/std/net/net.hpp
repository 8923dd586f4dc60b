// Networking, in one include: IP and socket addresses with their text forms and
// parser, `to_socket_addrs` and host-name lookup, TCP streams and listeners, UDP
// sockets.
//
//   #include "zorv/std/net/net.hpp"
//
//   auto listener = zorv::net::TcpListener::bind("127.0.0.1:0").unwrap();
//   auto client = zorv::net::TcpStream::connect(listener.local_addr().unwrap()).unwrap();
//
// Unix-domain sockets are in the platform extension (zorv/std/os/unix/net/).
#pragma once

#include "zorv/std/net/addr.hpp"
#include "zorv/std/net/ip.hpp"
#include "zorv/std/net/lookup_host.hpp"
#include "zorv/std/net/parser.hpp"
#include "zorv/std/net/shutdown.hpp"
#include "zorv/std/net/tcp.hpp"
#include "zorv/std/net/to_socket_addrs.hpp"
#include "zorv/std/net/udp.hpp"
