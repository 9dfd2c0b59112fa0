# The seam between the services and the host: a service file includes the host interface
# (host/<name>.h) and nothing of a host's own (host/terminal/..., or any other host's folder),
# so that another host links in place of the terminal host with the services unchanged.
file(GLOB service_files ${SERVICES_DIR}/*.cpp ${SERVICES_DIR}/*.h)
set(bad "")
foreach(file ${service_files})
    file(STRINGS ${file} includes REGEX "^#include \"host/")
    foreach(line ${includes})
        if(NOT line MATCHES "^#include \"host/[a-z_]+\\.h\"$")
            list(APPEND bad "${file}: ${line}")
        endif()
    endforeach()
endforeach()
if(bad)
    message(FATAL_ERROR "services reach past the host interface:\n${bad}")
endif()

# Inside the terminal host, the printer port and the terminal do not include each other: the
# printer's waits reach the console through hooks the services give (host/printer_port.h).
set(printer ${SERVICES_DIR}/../host/terminal/printer_port.cpp)
file(STRINGS ${printer} printer_includes REGEX "^#include \"host/terminal/")
file(GLOB terminal_files ${SERVICES_DIR}/../host/terminal/terminal*.cpp)
set(circle ${printer_includes})
foreach(file ${terminal_files})
    file(STRINGS ${file} includes REGEX "^#include \"host/printer_port\\.h\"")
    list(APPEND circle ${includes})
endforeach()
if(circle)
    message(FATAL_ERROR "the printer port and the terminal include each other:\n${circle}")
endif()
