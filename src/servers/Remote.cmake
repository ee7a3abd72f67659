# Server sessions (SFTP through OpenSSH's sftp, FTP through curl) and the
# listing parser.
target_sources(quorvane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FtpTransport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FtpTransport.h
    ${CMAKE_CURRENT_LIST_DIR}/HostKeys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostKeys.h
    ${CMAKE_CURRENT_LIST_DIR}/RemoteDownload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemoteEntry.h
    ${CMAKE_CURRENT_LIST_DIR}/RemoteListing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemoteListing.h
    ${CMAKE_CURRENT_LIST_DIR}/RemoteLogin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemoteLogin.h
    ${CMAKE_CURRENT_LIST_DIR}/RemoteProgressTimer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemoteProgressTimer.h
    ${CMAKE_CURRENT_LIST_DIR}/RemoteSession.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemoteSession.h
    ${CMAKE_CURRENT_LIST_DIR}/RemoteSessionLogin.h
    ${CMAKE_CURRENT_LIST_DIR}/RemoteTool.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemoteTool.h
    ${CMAKE_CURRENT_LIST_DIR}/RemoteTransport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemoteTransport.h
    ${CMAKE_CURRENT_LIST_DIR}/RemoteUpload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SftpClient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SftpClient.h
    ${CMAKE_CURRENT_LIST_DIR}/SftpTransport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SftpTransport.h
    ${CMAKE_CURRENT_LIST_DIR}/StagedTree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StagedTree.h
    ${CMAKE_CURRENT_LIST_DIR}/ShownPath.h
)
