# Converts an X window dump (xwd, 24/32 bits per pixel) into a PNG without extra packages.
import struct, zlib, sys
d=open(sys.argv[1],'rb').read()
hdr=struct.unpack('>25I',d[:100])
header_size=hdr[0]; w,h=hdr[4],hdr[5]; bpp=hdr[11]//8; bpl=hdr[12]; ncolors=hdr[19]
off=header_size+ncolors*12
rows=[]
for y in range(h):
    row=d[off+y*bpl: off+y*bpl+w*bpp]
    out=bytearray(w*3)
    out[0::3]=row[2::bpp]; out[1::3]=row[1::bpp]; out[2::3]=row[0::bpp]
    rows.append(b'\x00'+bytes(out))
def chunk(t,data): return struct.pack('>I',len(data))+t+data+struct.pack('>I',zlib.crc32(t+data)&0xffffffff)
open(sys.argv[2],'wb').write(b'\x89PNG\r\n\x1a\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',w,h,8,2,0,0,0))+chunk(b'IDAT',zlib.compress(b''.join(rows)))+chunk(b'IEND',b''))
