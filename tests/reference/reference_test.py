#!/usr/bin/env python3
"""The GenICam reference consumer, harvesters on genicam, drives the built library against a camera of
camera_lab: it lists and opens the camera, loads every node map, reads every node, writes every writable
one back, acquires images with and without chunks, takes a camera event, restarts at another width and
lets the camera go.

The camera lives in a process of its own, because genicam holds Python's lock during every GenTL call.

Usage: scripts/in-test-network reference_test.py LIBRARY CAMERA
    LIBRARY is kelcam2_gige.cti; CAMERA is reference_camera.so, the test's hold on camera_lab.

Without the virtual environment of scripts/install-packages reference it says so and exits with 77,
which ctest counts as skipped.
"""
import ctypes
import os
import pathlib
import sys
import time

SKIPPED = 77
ENVIRONMENT = pathlib.Path(__file__).resolve().parents[2] / "build" / "reference"

if pathlib.Path(sys.prefix).resolve() != ENVIRONMENT.resolve():
    if not (ENVIRONMENT / "ready").exists():
        reason = "reference: skipped, as genicam and harvesters are not installed (scripts/install-packages)"
        print(reason)
        pathlib.Path(os.environ.get("KELCAM2_SKIPPED", os.devnull)).write_text(reason + "\n")
        sys.exit(SKIPPED)
    python = str(ENVIRONMENT / "bin" / "python")
    os.execv(python, [python, __file__, *sys.argv[1:]])

from genicam import genapi, gentl
from harvesters.core import Harvester

# The camera. Its own pace is slow, so that the images of a stop that comes late still find buffers.
WIDTH, HEIGHT, FRAME_RATE = 320, 240, 10
RESTART_WIDTH = 160
IMAGES = 5  # sent at each start, once the camera's own pace has stopped
BUFFERS = 16
PATIENCE_S = 5  # for an image or an event that is on its way

# GVSP payload types, and the records of the camera's registers and messages.
IMAGE, IMAGE_WITH_CHUNKS = 0x0001, 0x4001
PRIVILEGE = 0x0A00
GVCP_HEADER = 8
LONGEST_MESSAGE = 576  # a GVCP datagram, headers included
EVENT_TIMESTAMP = slice(GVCP_HEADER + 8, GVCP_HEADER + 16)

MODULE_MAPS = ("system", "interface", "device", "stream")


class Camera:
    """The camera in camera_lab, through the C calls of reference_camera."""

    def __init__(self, path):
        self.calls = ctypes.CDLL(path)
        self.calls.cameraError.restype = ctypes.c_char_p

    def call(self, name, *arguments):
        function = getattr(self.calls, name)
        function.restype = ctypes.c_bool
        if not function(*arguments):
            raise RuntimeError(f"{name}: {self.calls.cameraError().decode()}")

    def create(self, width, height, frame_rate):
        self.call("cameraCreate", *(ctypes.c_uint32(number) for number in (width, height, frame_rate)))

    def peek(self, address):
        value = ctypes.c_uint32()
        self.call("cameraPeek", ctypes.c_uint32(address), ctypes.byref(value))
        return value.value

    def configure_stream(self, payload):
        self.call("cameraConfigureStream", ctypes.c_uint16(payload))

    def stop_streaming(self):
        self.call("cameraStopStreaming")

    def send_images(self, count):
        self.call("cameraSendImages", ctypes.c_uint32(count))

    def blocks_sent(self):
        blocks, packets = ctypes.c_uint64(), ctypes.c_uint64()
        self.call("cameraCounts", ctypes.byref(blocks), ctypes.byref(packets))
        return blocks.value, packets.value

    def payload(self, block_id, largest):
        return self.bytes("cameraPayload", largest, ctypes.c_uint64(block_id))

    def send_event(self):
        return self.bytes("cameraSendEvent", LONGEST_MESSAGE)

    def bytes(self, name, capacity, *arguments):
        data, size = ctypes.create_string_buffer(capacity), ctypes.c_size_t(capacity)
        self.call(name, *arguments, data, ctypes.byref(size))
        check(size.value <= capacity, f"{name} has {size.value} bytes, more than {capacity}")
        return data.raw[: size.value]


def check(condition, text):
    if not condition:
        raise AssertionError(text)


class BufferPort(genapi.AbstractPort):
    """A buffer module's port, through the plain GenTL calls of genicam.gentl."""

    def __init__(self, buffer):
        super().__init__()
        self.buffer = buffer

    def get_access_mode(self):
        return genapi.EAccessMode.RO

    def read(self, address, length):
        return self.buffer.library_manager.gc_read_port(self.buffer._handle, address, length)[1]


def buffer_node_map(buffer):
    """Loads the description that the buffer's port announces, at Local:NAME;ADDRESS;LENGTH."""
    url = buffer.library_manager.gc_get_port_url_info_string(
        buffer._handle, 0, gentl.URL_INFO_CMD_LIST.URL_INFO_URL)
    address, length = (int(number, 16) for number in url.split(";")[1:3])
    port = BufferPort(buffer)
    node_map = genapi.NodeMap()
    node_map.load_xml_from_string(port.read(address, length).decode())
    node_map.connect(port, "BufferPort")
    return node_map


def readable_values(node_map):
    """Reads every node that is readable, whatever its visibility."""
    values = {}
    for proxy in node_map.nodes:
        node = proxy.node
        if node.principal_interface_type != genapi.EInterfaceType.intfIPort and genapi.is_readable(node):
            values[node.name] = proxy.to_string()
    return values


def write_back(node_map):
    """Writes every node that is readable and writable its own value; returns how many there are."""
    written, refused = 0, []
    for proxy in node_map.nodes:
        node = proxy.node
        kind = node.principal_interface_type
        if kind in (genapi.EInterfaceType.intfICommand, genapi.EInterfaceType.intfIPort):
            continue
        if genapi.is_readable(node) and genapi.is_writable(node):
            try:
                proxy.from_string(proxy.to_string())
            except (genapi.GenericException, gentl.GenericException) as error:
                refused.append(f"{node.name}: {error}")
            written += 1
    check(not refused, "refused their own values:\n" + "\n".join(refused))
    return written


class Figures:
    nodes = 0  # in the five maps of the modules and the camera
    buffer_nodes = 0
    written = 0
    images = 0


def statistics(stream):
    names = ("DataBlockComplete", "DataBlockInComplete", "DataBlockMissing", "PacketReceiveComplete")
    return {name: getattr(stream, name).value for name in names}


def acquire(acquirer, camera, figures, *, width, payload):
    """Starts, lets the camera send IMAGES images, checks each, and stops."""
    camera.configure_stream(payload)
    blocks_before, packets_before = camera.blocks_sent()
    acquirer.start()
    # The camera's own pace would race the counts.
    camera.stop_streaming()
    camera.send_images(IMAGES)
    blocks, packets = camera.blocks_sent()
    remote = acquirer.remote_device.node_map
    for _ in range(blocks - blocks_before):
        with acquirer.fetch(timeout=PATIENCE_S) as buffer:
            raw = buffer.module
            image = buffer.payload.components[0]
            check((image.width, image.height, image.data_format) == (width, HEIGHT, "Mono8"),
                  f"image {raw.frame_id} is {image.width} x {image.height} {image.data_format}")
            memory = bytes(raw.raw_buffer)
            check(memory[: raw.size_filled] == camera.payload(raw.frame_id, len(memory)),
                  f"image {raw.frame_id} is not what the camera sent")
            if payload == IMAGE_WITH_CHUNKS:
                check(remote.ChunkFrameID.value == raw.frame_id,
                      f"the chunk of image {raw.frame_id} tells {remote.ChunkFrameID.value}")
            node_map = buffer_node_map(raw)
            figures.buffer_nodes += len(readable_values(node_map))
            node_map.disconnect()
            figures.images += 1
    # They start again with each acquisition.
    counted = statistics(acquirer.data_streams[0].node_map)
    expected = {"DataBlockComplete": blocks - blocks_before, "DataBlockInComplete": 0, "DataBlockMissing": 0,
                "PacketReceiveComplete": packets - packets_before}
    check(counted == expected, f"the statistics tell {counted}, not {expected}")
    acquirer.stop()


def take_event(acquirer, camera):
    """GenApi's GigE event adapter wants the whole message, but GenTL gives the event data from the record
    on; so the generic adapter reads them, told the event id. The record is there only while it delivers."""
    message = camera.send_event()
    monitor = acquirer._module_event_monitor_dict[acquirer.remote_device]
    monitor.update_event_data(PATIENCE_S * 1000)
    check(bytes(monitor.optional_data) == message[GVCP_HEADER:], "the event data are not the camera's record")
    feature = acquirer.remote_device.node_map.EventTestTimestamp
    told = []

    def tell(node):
        if genapi.is_readable(node):
            told.append(feature.value)

    token = genapi.register(feature.node, tell)
    genapi.EventAdapterGeneric(acquirer.remote_device.node_map.pointer).deliver_message(
        monitor.optional_data, monitor.event_id)
    feature.node.deregister_callback(token)
    timestamp = int.from_bytes(message[EVENT_TIMESTAMP], "big")
    check(told == [timestamp], f"the event tells {told}, not {timestamp}")


def main(library, camera_library):
    started = time.monotonic()
    camera = Camera(camera_library)
    camera.create(WIDTH, HEIGHT, FRAME_RATE)
    figures = Figures()

    harvester = Harvester()
    harvester.add_file(library)
    harvester.update()
    listed = [(info.vendor, info.model) for info in harvester.device_info_list]
    check(listed == [("Kelmor", "Emulated camera")], f"the library lists {listed}")
    acquirer = harvester.create(0)
    acquirer.num_buffers = BUFFERS

    maps = {"system": acquirer.system, "interface": acquirer.interface, "device": acquirer.device,
            "stream": acquirer.data_streams[0], "remote": acquirer.remote_device}
    for name, module in maps.items():
        values = readable_values(module.node_map)
        check("Root" in values, f"the {name} map has no Root")
        figures.nodes += len(values)
    for name in MODULE_MAPS:
        figures.written += write_back(maps[name].node_map)

    acquire(acquirer, camera, figures, width=WIDTH, payload=IMAGE)
    acquire(acquirer, camera, figures, width=WIDTH, payload=IMAGE_WITH_CHUNKS)
    take_event(acquirer, camera)
    acquirer.remote_device.node_map.Width.value = RESTART_WIDTH
    acquire(acquirer, camera, figures, width=RESTART_WIDTH, payload=IMAGE)

    acquirer.destroy()
    check(camera.peek(PRIVILEGE) == 0, "the camera is still held")
    harvester.reset()
    print(f"reference: {figures.nodes} nodes read, and {figures.buffer_nodes} of buffers; "
          f"{figures.written} written back; {figures.images} images; {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    main(*sys.argv[1:])
